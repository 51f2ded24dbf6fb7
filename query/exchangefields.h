#pragma once

#include "query/reportformat.h"

#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <QStringList>

#include <span>

// The fields of one exchange, in the order every format writes them: what each is called in
// each format, which exchanges have it, and how its value is written. A format walks this table
// and takes the fields it has a name for.
namespace ExchangeFields {

struct Field
{
    enum class For { Every, Answered, Followed };

    // The lines format's name for it ("Decimal: 65") and the unit after its value there.
    QLatin1String line{};
    QLatin1String unit{};
    // Its member in a JSON object, and its column in a CSV table.
    QLatin1String json{};
    QLatin1String csv{};
    // Which exchanges have it: every one, those answered, those that bytes followed.
    For of = For::Every;
    // Its value as text (the lines' and the CSV's), and as a JSON value when that is not the
    // text.
    QString (*text)(const ExchangeOutcome &) = nullptr;
    QJsonValue (*value)(const ExchangeOutcome &) = nullptr;

    bool in(const ExchangeOutcome &outcome) const;
    QJsonValue jsonValue(const ExchangeOutcome &outcome) const;
};

std::span<const Field> all();

// Every word that the fin column gives for how a reply ended, each once, in the order of
// ReplyFraming::End.
QStringList endingWords();

// The reply as text, one character a byte through Windows-1252; a control byte is written
// \xNN and a backslash \\, so that every byte can be read back from the text.
QString asciiText(const QByteArray &reply);

} // namespace ExchangeFields
