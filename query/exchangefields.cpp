#include "query/exchangefields.h"

#include "link/linktext.h"
#include "toolkit/renderings.h"

#include <array>

namespace {

using ExchangeFields::Field;

quint8 firstByte(const ExchangeOutcome &outcome)
{
    return quint8(outcome.reply.front());
}

// Milliseconds to the microsecond: finer than that, the clock is noise.
QString milliseconds(double ms)
{
    return QString::number(ms, 'f', 3);
}

QString compactHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

using namespace Qt::Literals::StringLiterals;
using enum Field::For;
using Outcome = const ExchangeOutcome &;

const std::array<Field, 12> kFields{{
    {.json = "consulta"_L1,
     .text = [](Outcome o) { return QString::number(o.number); },
     .value = [](Outcome o) -> QJsonValue { return o.number; }},
    {.json = "respuesta"_L1, .value = [](Outcome o) -> QJsonValue { return o.answered(); }},
    {.line = "Decimal"_L1, .json = "decimal"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::decimal(firstByte(o)); },
     .value = [](Outcome o) -> QJsonValue { return int(firstByte(o)); }},
    {.line = "Hexadecimal"_L1, .json = "hexadecimal"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::hexadecimal(firstByte(o)); }},
    {.line = "Binario"_L1, .json = "binario"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::binary(firstByte(o)); }},
    {.line = "Octal"_L1, .json = "octal"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::octal(firstByte(o)); }},
    // A script reads the JSON's text as it is; a line must show every byte it stands for.
    {.line = "Ascii"_L1, .json = "ascii"_L1, .of = Answered,
     .text = [](Outcome o) { return ExchangeFields::asciiText(o.reply); },
     .value = [](Outcome o) -> QJsonValue { return LinkText::fromBytes(o.reply); }},
    {.line = "Bytes"_L1, .json = "bytes"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::hexBytes(o.reply); },
     .value = [](Outcome o) -> QJsonValue { return compactHex(o.reply); }},
    {.line = "Tiempo"_L1, .unit = " ms"_L1, .json = "tiempo_ms"_L1,
     .of = Answered, .text = [](Outcome o) { return milliseconds(o.firstByteMs); },
     .value = [](Outcome o) -> QJsonValue { return milliseconds(o.firstByteMs).toDouble(); }},
    {.json = "cortada"_L1, .of = Answered, .value = [](Outcome o) -> QJsonValue { return o.cut; }},
    {.json = "perdidos"_L1, .of = Answered,
     .value = [](Outcome o) -> QJsonValue { return double(o.lost); }},
    {.json = "sobrante"_L1, .of = Followed,
     .value = [](Outcome o) -> QJsonValue { return compactHex(o.after); }},
}};

} // namespace

namespace ExchangeFields {

bool Field::in(const ExchangeOutcome &outcome) const
{
    switch (of) {
    case For::Answered:
        return outcome.answered();
    case For::Followed:
        return !outcome.after.isEmpty();
    case For::Every:
        break;
    }
    return true;
}

QJsonValue Field::jsonValue(const ExchangeOutcome &outcome) const
{
    return value ? value(outcome) : QJsonValue(text(outcome));
}

std::span<const Field> all()
{
    return kFields;
}

QString asciiText(const QByteArray &reply)
{
    QString text;
    text.reserve(reply.size());
    for (const char c : reply) {
        const auto byte = quint8(c);
        const QChar character = LinkText::charOf(byte);
        if (character.category() == QChar::Other_Control)
            text += QStringLiteral("\\x") + Renderings::hexadecimal(byte).rightJustified(2, u'0');
        else if (character == u'\\')
            text += QStringLiteral("\\\\");
        else
            text += character;
    }
    return text;
}

} // namespace ExchangeFields
