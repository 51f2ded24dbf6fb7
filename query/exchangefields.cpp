/*
 * Turns one exchange into named values for the report formats. A static table gives each field its
 * names, the exchanges that have it and the functions that write it; the CSV, JSON and lines
 * formats walk it through all() and take the entries they have a name for. They ask in() before
 * they write a value, because the functions of entries marked Answered read the reply without
 * checking it. endingWords() gives the help text the same words that the fin column writes.
 */
#include "query/exchangefields.h"

#include "link/linktext.h"
#include "toolkit/renderings.h"

#include <array>
#include <cstdlib>

namespace {

using ExchangeFields::Field;

quint8 firstByte(const ExchangeOutcome &outcome)
{
    // front() needs a reply of at least one byte, which is why the entries that call this are
    // marked Answered. The cast keeps a byte such as FE at 254 where char is signed.
    return quint8(outcome.reply.front());
}

// Milliseconds to the microsecond: finer than that, the clock is noise.
QString milliseconds(double ms)
{
    // The fixed notation keeps three decimals, so 12.5 gives "12.500". The JSON value is read back
    // from this text and so carries the same rounding.
    return QString::number(ms, 'f', 3);
}

QString compactHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// ISO 8601 to the millisecond, with the offset from UTC that the clock was at: a log read
// elsewhere, or across a change of summer time, keeps its order.
QString wallTime(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    // Offsets are not all whole hours: -12600 seconds is -210 minutes, written -03:30. The sign
    // comes from the offset itself, since the division of half an hour west of UTC would give 0
    // hours and lose it.
    const int offset = time.offsetFromUtc() / 60;
    const int minutes = std::abs(offset);
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
        + QLatin1Char(offset < 0 ? '-' : '+')
        + QStringLiteral("%1:%2")
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// How the reply ended, in the words of the options and messages that name each end.
QString ending(ReplyFraming::End end)
{
    switch (end) {
    case ReplyFraming::End::Counted:
    case ReplyFraming::End::Paused:
        return QStringLiteral("completa");
    case ReplyFraming::End::TimeLimit:
        return QStringLiteral("cortada por --duracion");
    case ReplyFraming::End::BufferFull:
        return QStringLiteral("cortada por el búfer");
    case ReplyFraming::End::LineLost:
        return QStringLiteral("línea perdida");
    case ReplyFraming::End::Interrupted:
        return QStringLiteral("cortada por una señal");
    case ReplyFraming::End::None:
    case ReplyFraming::End::Unanswered:
        break;
    }
    return QStringLiteral("sin respuesta");
}

using namespace Qt::Literals::StringLiterals;
using enum Field::For;
using Outcome = const ExchangeOutcome &;

// An entry with a line or CSV name needs text, and one with a JSON name needs value or text: the
// formats call these pointers without a check. The order here is that of the CSV columns and of
// the lines; QJsonObject sorts its members by itself.
const auto kFields = std::to_array<Field>({
    {.json = "consulta"_L1, .csv = "consulta"_L1,
     .text = [](Outcome o) { return QString::number(o.number); },
     .value = [](Outcome o) -> QJsonValue { return o.number; }},
    {.json = "respuesta"_L1, .value = [](Outcome o) -> QJsonValue { return o.answered(); }},
    {.csv = "hora"_L1, .text = [](Outcome o) { return wallTime(o.askedAt); }},
    {.line = "Decimal"_L1, .json = "decimal"_L1, .csv = "decimal"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::decimal(firstByte(o)); },
     .value = [](Outcome o) -> QJsonValue { return int(firstByte(o)); }},
    {.line = "Hexadecimal"_L1, .json = "hexadecimal"_L1, .csv = "hexadecimal"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::hexadecimal(firstByte(o)); }},
    {.line = "Binario"_L1, .json = "binario"_L1, .csv = "binario"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::binary(firstByte(o)); }},
    {.line = "Octal"_L1, .json = "octal"_L1, .csv = "octal"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::octal(firstByte(o)); }},
    // A script reads the JSON's text as it is; a line must show every byte it stands for.
    {.line = "Ascii"_L1, .json = "ascii"_L1, .csv = "ascii"_L1, .of = Answered,
     .text = [](Outcome o) { return ExchangeFields::asciiText(o.reply); },
     .value = [](Outcome o) -> QJsonValue { return LinkText::fromBytes(o.reply); }},
    {.line = "Bytes"_L1, .json = "bytes"_L1, .csv = "bytes"_L1, .of = Answered,
     .text = [](Outcome o) { return Renderings::hexBytes(o.reply); },
     .value = [](Outcome o) -> QJsonValue { return compactHex(o.reply); }},
    {.line = "Tiempo"_L1, .unit = " ms"_L1, .json = "tiempo_ms"_L1, .csv = "tiempo_ms"_L1,
     .of = Answered, .text = [](Outcome o) { return milliseconds(o.firstByteMs); },
     .value = [](Outcome o) -> QJsonValue { return milliseconds(o.firstByteMs).toDouble(); }},
    {.json = "cortada"_L1, .of = Answered, .value = [](Outcome o) -> QJsonValue { return o.cut; }},
    {.json = "perdidos"_L1, .of = Answered,
     .value = [](Outcome o) -> QJsonValue { return double(o.lost); }},
    {.json = "sobrante"_L1, .of = Followed,
     .value = [](Outcome o) -> QJsonValue { return compactHex(o.after); }},
    {.csv = "fin"_L1, .text = [](Outcome o) { return ending(o.end); }},
});

} // namespace

namespace ExchangeFields {

bool Field::in(const ExchangeOutcome &outcome) const
{
    switch (of) {
    case For::Answered:
        return outcome.answered();
    // Looks at the later bytes alone, so an exchange without a reply can have this field too.
    case For::Followed:
        return !outcome.after.isEmpty();
    case For::Every:
        break;
    }
    return true;
}

QJsonValue Field::jsonValue(const ExchangeOutcome &outcome) const
{
    // Without a function of its own the value is a JSON string: hexadecimal is a string, while
    // decimal is a number.
    return value ? value(outcome) : QJsonValue(text(outcome));
}

std::span<const Field> all()
{
    return kFields;
}

QStringList endingWords()
{
    QStringList words;
    // Relies on the enumerators running from 0 to Interrupted without a gap; one added after
    // Interrupted would be left out of the help.
    for (int end = 0; end <= int(ReplyFraming::End::Interrupted); ++end) {
        const QString word = ending(ReplyFraming::End(end));
        if (!words.contains(word))
            words += word;
    }
    return words;
}

QString asciiText(const QByteArray &reply)
{
    QString text;
    text.reserve(reply.size());
    for (const char c : reply) {
        const auto byte = quint8(c);
        const QChar character = LinkText::charOf(byte);
        // The character is tested, not the byte, so a byte from 80 up that stands for a printable
        // character stays as it is. The bytes 41 0A 5C come out as A\x0A\\; doubling the backslash
        // keeps a typed \x0A apart from a control byte.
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
