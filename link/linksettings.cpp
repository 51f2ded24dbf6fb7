/*
 * Turns typed port options into serial settings, giving nothing for text it does not accept. The
 * numeric parsers share one pattern match and then apply their own limits; parity is matched as a
 * whole phrase.
 */
#include "link/linksettings.h"

#include <QRegularExpression>

namespace {

// Blanks and case never matter in what the user types: "  8 datos" is "8 Datos".
QString normalised(const QString &text)
{
    return text.simplified().toLower();
}

// A whole number, optionally followed by one of the given unit words.
std::optional<int> numberWithUnit(const QString &text, const QString &unit)
{
    // Nine digits at most keep toInt() within range; in "1234567890" the last digit falls into the
    // unit group and is refused as a wrong unit.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})(?:\\s*(\\S+))?$"));
    const QRegularExpressionMatch match = pattern.match(normalised(text));
    if (!match.hasMatch())
        return std::nullopt;
    if (match.hasCaptured(2) && match.captured(2) != unit)
        return std::nullopt;
    return match.captured(1).toInt();
}

} // namespace

namespace LinkSettingsText {

std::optional<qint32> baudRate(const QString &text)
{
    const std::optional<int> value = numberWithUnit(text, QString());
    if (!value || *value <= 0)
        return std::nullopt;
    return *value;
}

std::optional<QSerialPort::DataBits> dataBits(const QString &text)
{
    const std::optional<int> value = numberWithUnit(text, QStringLiteral("datos"));
    if (!value || *value < 5 || *value > 8)
        return std::nullopt;
    // The cast relies on the range check above: QSerialPort's values for 5 to 8 data bits are
    // those same numbers.
    return QSerialPort::DataBits(*value);
}

std::optional<QSerialPort::Parity> parity(const QString &text)
{
    // The text is lower-cased here, so the phrases below must stay in lower case to match.
    const QString t = normalised(text);
    if (t == QLatin1String("sin paridad"))
        return QSerialPort::NoParity;
    if (t == QLatin1String("paridad par"))
        return QSerialPort::EvenParity;
    if (t == QLatin1String("paridad impar"))
        return QSerialPort::OddParity;
    return std::nullopt;
}

std::optional<QSerialPort::StopBits> stopBits(const QString &text)
{
    const std::optional<int> value = numberWithUnit(text, QStringLiteral("bit"));
    // An empty optional equals no number, so unparsed text falls through to the final return, as
    // "3 bit" does.
    if (value == 1)
        return QSerialPort::OneStop;
    if (value == 2)
        return QSerialPort::TwoStop;
    return std::nullopt;
}

} // namespace LinkSettingsText
