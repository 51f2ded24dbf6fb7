#include "settings/settingcatalog.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>
#include <type_traits>

#if defined(Q_OS_LINUX)
#include <termios.h>
#endif

namespace {

using SettingCatalog::CommStateForm;
using SettingCatalog::Line;
using SettingCatalog::Words;

QString tr(const char *text)
{
    return QCoreApplication::translate("SettingCatalog", text);
}

#if defined(Q_OS_LINUX)
constexpr quint32 kCs5 = CS5, kCs6 = CS6, kCs7 = CS7, kCs8 = CS8, kCSize = CSIZE;
constexpr quint32 kParEnb = PARENB, kParOdd = PARODD, kCmsPar = CMSPAR, kCStopB = CSTOPB;
// Qt sets IXANY beside IXON and IXOFF; whether any byte restarts the output is not compared.
constexpr quint32 kRtsCts = CRTSCTS, kXonXoff = IXON | IXOFF;
#else
// Elsewhere no line is read through termios: its forms are empty.
constexpr quint32 kCs5 = 0, kCs6 = 0, kCs7 = 0, kCs8 = 0, kCSize = 0;
constexpr quint32 kParEnb = 0, kParOdd = 0, kCmsPar = 0, kCStopB = 0;
constexpr quint32 kRtsCts = 0, kXonXoff = 0;
#endif

// Termios flags: the control flags (c_cflag) and the input flags (c_iflag).
struct Flags
{
    quint32 cflag = 0;
    // Its termios input flags, within its setting's mask.
    quint32 iflag = 0;
};

// The flow control in a DCB, as bits of a number of its own: fOutxCtsFlow with fRtsControl
// RTS_CONTROL_HANDSHAKE for RTS/CTS, fOutX with fInX for XON/XOFF.
constexpr quint8 kDcbRtsCts = 1, kDcbXonXoff = 2;
constexpr quint8 kRtsHandshake = 2;

// One value of a setting, in every form it takes.
struct Value
{
    // Qt's enum value.
    int qt = 0;
    // The panel's list entry, also a word typed there; nullptr when the panel lists none.
    const char *panel = nullptr;
    // The word the query's option takes besides the panel's; nullptr when it takes none.
    const char *query = nullptr;
    // The number typed for it, with or without its setting's unit; 0 when it is typed as a word.
    int typed = 0;
    // How a line read back that runs it is named.
    const char *read = nullptr;
    // How a message names it chosen, when not by its setting's pattern.
    const char *chosen = nullptr;
    // Its termios flags, within its setting's mask; nothing when termios has no form for it.
    std::optional<Flags> termios = Flags();
    // Its number in a DCB (for the flow control, kDcbRtsCts and kDcbXonXoff).
    quint8 dcb = 0;
    // Its code in RFC 2217's command for its setting.
    quint8 rfc2217 = 0;
};

// Five data bits are typed but not listed: the panel lists what devices use.
constexpr Value kDataBits[] = {
    {.qt = QSerialPort::Data5, .typed = 5, .read = QT_TRANSLATE_NOOP("SettingCatalog", "5 bits de datos"),
     .termios = Flags{.cflag = kCs5}, .dcb = 5, .rfc2217 = 5},
    {.qt = QSerialPort::Data6, .typed = 6, .read = QT_TRANSLATE_NOOP("SettingCatalog", "6 bits de datos"),
     .termios = Flags{.cflag = kCs6}, .dcb = 6, .rfc2217 = 6},
    {.qt = QSerialPort::Data7, .panel = QT_TRANSLATE_NOOP("SettingCatalog", "7 Datos"), .typed = 7,
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "7 bits de datos"), .termios = Flags{.cflag = kCs7},
     .dcb = 7, .rfc2217 = 7},
    {.qt = QSerialPort::Data8, .panel = QT_TRANSLATE_NOOP("SettingCatalog", "8 Datos"), .typed = 8,
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "8 bits de datos"), .termios = Flags{.cflag = kCs8},
     .dcb = 8, .rfc2217 = 8},
};

constexpr Value kParities[] = {
    {.qt = QSerialPort::NoParity, .panel = QT_TRANSLATE_NOOP("SettingCatalog", "Sin Paridad"),
     .query = QT_TRANSLATE_NOOP("SettingCatalog", "ninguna"),
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "sin paridad"),
     // A line without it is no parity of its own.
     .chosen = QT_TRANSLATE_NOOP("SettingCatalog", "trabajar sin paridad"), .dcb = 0, .rfc2217 = 1},
    {.qt = QSerialPort::EvenParity, .panel = QT_TRANSLATE_NOOP("SettingCatalog", "Paridad Par"),
     .query = QT_TRANSLATE_NOOP("SettingCatalog", "par"),
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "paridad par"), .termios = Flags{.cflag = kParEnb},
     .dcb = 2, .rfc2217 = 3},
    {.qt = QSerialPort::OddParity, .panel = QT_TRANSLATE_NOOP("SettingCatalog", "Paridad Impar"),
     .query = QT_TRANSLATE_NOOP("SettingCatalog", "impar"),
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "paridad impar"),
     .termios = Flags{.cflag = kParEnb | kParOdd}, .dcb = 1, .rfc2217 = 2},
    // Mark and space parity are never asked for, but a line may run them.
    {.qt = QSerialPort::SpaceParity, .read = QT_TRANSLATE_NOOP("SettingCatalog", "paridad espacio"),
     .termios = Flags{.cflag = kParEnb | kCmsPar}, .dcb = 4, .rfc2217 = 5},
    {.qt = QSerialPort::MarkParity, .read = QT_TRANSLATE_NOOP("SettingCatalog", "paridad marca"),
     .termios = Flags{.cflag = kParEnb | kCmsPar | kParOdd}, .dcb = 3, .rfc2217 = 4},
};

constexpr Value kStopBits[] = {
    {.qt = QSerialPort::OneStop, .panel = QT_TRANSLATE_NOOP("SettingCatalog", "1 Bit"), .typed = 1,
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "1 bit de parada"), .dcb = 0, .rfc2217 = 1},
    // One and a half stop bits are Windows' only; termios has no form for them.
    {.qt = QSerialPort::OneAndHalfStop, .read = QT_TRANSLATE_NOOP("SettingCatalog", "1,5 bits de parada"),
     .termios = std::nullopt, .dcb = 1, .rfc2217 = 3},
    {.qt = QSerialPort::TwoStop, .panel = QT_TRANSLATE_NOOP("SettingCatalog", "2 Bit"), .typed = 2,
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "2 bits de parada"), .termios = Flags{.cflag = kCStopB},
     .dcb = 2, .rfc2217 = 2},
};

constexpr Value kFlowControls[] = {
    {.qt = QSerialPort::NoFlowControl, .query = QT_TRANSLATE_NOOP("SettingCatalog", "ninguno"),
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "sin control de flujo"), .dcb = 0, .rfc2217 = 1},
    {.qt = QSerialPort::HardwareControl, .query = QT_TRANSLATE_NOOP("SettingCatalog", "rts-cts"),
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "control de flujo RTS/CTS"),
     .termios = Flags{.cflag = kRtsCts}, .dcb = kDcbRtsCts, .rfc2217 = 3},
    {.qt = QSerialPort::SoftwareControl, .query = QT_TRANSLATE_NOOP("SettingCatalog", "xon-xoff"),
     .read = QT_TRANSLATE_NOOP("SettingCatalog", "control de flujo XON/XOFF"),
     .termios = Flags{.iflag = kXonXoff}, .dcb = kDcbXonXoff, .rfc2217 = 2},
};

// The speeds the panel lists; any other whole number is typed.
constexpr qint32 kListedSpeeds[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

// Where a line holds a setting, as a whole number: the speed itself, or Qt's enum value.
template<auto Member>
int valueIn(const LineSettings &line)
{
    return int(line.*Member);
}

template<auto Member>
void putIn(LineSettings &line, int value)
{
    line.*Member = std::remove_cvref_t<decltype(line.*Member)>(value);
}

// Where a line read back holds it, also as a value it does not know.
template<auto Member>
std::optional<int> readIn(const Line &line)
{
    const auto &field = line.*Member;
    if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(field)>>) {
        return int(field);
    } else {
        if (!field)
            return std::nullopt;
        return int(*field);
    }
}

template<auto Member>
void readInto(Line &line, std::optional<int> value)
{
    auto &field = line.*Member;
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_integral_v<Field>)
        field = Field(value.value_or(0));
    else if (value)
        field = typename Field::value_type(*value);
    else
        field = std::nullopt;
}

// A setting's number in a DCB field of its own.
template<auto Field>
void toDcb(CommStateForm &state, quint8 number)
{
    state.*Field = number;
}

template<auto Field>
std::optional<quint8> fromDcb(const CommStateForm &state)
{
    return state.*Field;
}

void flowToDcb(CommStateForm &state, quint8 bits)
{
    state.outxCtsFlow = bits & kDcbRtsCts;
    state.rtsControl = bits & kDcbRtsCts ? kRtsHandshake : quint8(0);
    state.outX = bits & kDcbXonXoff;
    state.inX = bits & kDcbXonXoff;
}

std::optional<quint8> flowFromDcb(const CommStateForm &state)
{
    // RTS/CTS takes CTS for the output and RTS for the input, XON/XOFF both ways; half of one
    // is no flow control the line was given. RTS held on or off by hand is none.
    const bool rtsCts = state.outxCtsFlow && state.rtsControl == kRtsHandshake;
    const bool rtsCtsPart = state.outxCtsFlow || state.rtsControl == kRtsHandshake;
    const bool xonXoff = state.outX && state.inX;
    const bool xonXoffPart = state.outX || state.inX;
    if ((rtsCtsPart && !rtsCts) || (xonXoffPart && !xonXoff))
        return std::nullopt;
    return quint8((rtsCts ? kDcbRtsCts : 0) | (xonXoff ? kDcbXonXoff : 0));
}

// Where a line holds a setting, and a line read back.
struct Fields
{
    int (*valueIn)(const LineSettings &) = nullptr;
    void (*putIn)(LineSettings &, int) = nullptr;
    std::optional<int> (*readIn)(const Line &) = nullptr;
    void (*readInto)(Line &, std::optional<int>) = nullptr;
};

template<auto Asked, auto Read>
constexpr Fields kFieldsOf{valueIn<Asked>, putIn<Asked>, readIn<Read>, readInto<Read>};

// Where a DCB holds a setting's number.
struct DcbField
{
    void (*write)(CommStateForm &, quint8) = nullptr;
    std::optional<quint8> (*read)(const CommStateForm &) = nullptr;
};

template<auto Field>
constexpr DcbField kDcbFieldOf{toDcb<Field>, fromDcb<Field>};

// One kind of setting, with all that is known of it.
struct Kind
{
    PortOption option = PortOption::Speed;
    // Its values; none for a setting that takes any whole number (the speed).
    std::span<const Value> values = {};
    // The numbers the panel lists for a setting without values.
    std::span<const qint32> listed = {};
    // The word that may follow a number typed for it ("8 datos"), empty when none may; nullptr
    // when its values are typed as words.
    const char *unit = nullptr;
    // How a line read back names a value that is none of its values; for a setting without
    // values, the number's pattern.
    const char *unknown = nullptr;
    // How a message names the value chosen, from the words a line read back names it by;
    // nullptr when by those words alone.
    const char *chosen = nullptr;
    // Why a text names none of its values: %1 the text; for a setting with values, %2 the ones
    // to choose from; for one typed as a number, %3 an example (the value the line starts with).
    const char *problem = nullptr;
    // The termios flags that hold it, and the flag without which the others mean nothing
    // (PARENB for PARODD and CMSPAR).
    Flags termiosMask = {};
    quint32 termiosEnable = 0;
    // RFC 2217's command that sets it (SET-BAUDRATE ... SET-CONTROL).
    quint8 rfc2217Command = 0;
    Fields fields = {};
    // Its field in a DCB; none for the speed, whose field is its number.
    DcbField dcbField = {};
};

// In the order a line is told, read back and named.
constexpr Kind kKinds[] = {
    {.option = PortOption::Speed,
     .listed = kListedSpeeds,
     .unit = "",
     .unknown = QT_TRANSLATE_NOOP("SettingCatalog", "%1 bit/s"),
     .chosen = QT_TRANSLATE_NOOP("SettingCatalog", "la velocidad de %1"),
     .problem = QT_TRANSLATE_NOOP("SettingCatalog", "«%1» no es una velocidad. Escriba un número "
                                                    "entero de bits por segundo, por ejemplo 9600 o 115200."),
     .rfc2217Command = 1,
     .fields = kFieldsOf<&LineSettings::baudRate, &Line::baudRate>},
    {.option = PortOption::DataBits,
     .values = kDataBits,
     .unit = "datos",
     .unknown = QT_TRANSLATE_NOOP("SettingCatalog", "un número de bits de datos desconocido"),
     .problem = QT_TRANSLATE_NOOP("SettingCatalog", "«%1» no es un número de bits de datos. Escriba "
                                                    "%2, por ejemplo «%3»."),
     .termiosMask = {.cflag = kCSize},
     .rfc2217Command = 2,
     .fields = kFieldsOf<&LineSettings::dataBits, &Line::dataBits>,
     .dcbField = kDcbFieldOf<&CommStateForm::byteSize>},
    {.option = PortOption::Parity,
     .values = kParities,
     .unknown = QT_TRANSLATE_NOOP("SettingCatalog", "una paridad desconocida"),
     .chosen = QT_TRANSLATE_NOOP("SettingCatalog", "la %1"),
     .problem = QT_TRANSLATE_NOOP("SettingCatalog", "«%1» no es una paridad. Elija %2."),
     .termiosMask = {.cflag = kParEnb | kParOdd | kCmsPar},
     .termiosEnable = kParEnb,
     .rfc2217Command = 3,
     .fields = kFieldsOf<&LineSettings::parity, &Line::parity>,
     .dcbField = kDcbFieldOf<&CommStateForm::parity>},
    {.option = PortOption::StopBits,
     .values = kStopBits,
     .unit = "bit",
     .unknown = QT_TRANSLATE_NOOP("SettingCatalog", "un número de bits de parada desconocido"),
     .problem = QT_TRANSLATE_NOOP("SettingCatalog", "«%1» no es un número de bits de parada. Escriba "
                                                    "%2, por ejemplo «%3»."),
     .termiosMask = {.cflag = kCStopB},
     .rfc2217Command = 4,
     .fields = kFieldsOf<&LineSettings::stopBits, &Line::stopBits>,
     .dcbField = kDcbFieldOf<&CommStateForm::stopBits>},
    {.option = PortOption::FlowControl,
     .values = kFlowControls,
     .unknown = QT_TRANSLATE_NOOP("SettingCatalog", "un control de flujo desconocido"),
     .problem = QT_TRANSLATE_NOOP("SettingCatalog", "«%1» no es un control de flujo. Elija %2."),
     .termiosMask = {.cflag = kRtsCts, .iflag = kXonXoff},
     .rfc2217Command = 5,
     .fields = kFieldsOf<&LineSettings::flowControl, &Line::flowControl>,
     .dcbField = {flowToDcb, flowFromDcb}},
};

const Kind *kindOf(PortOption option)
{
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [option](const Kind &kind) { return kind.option == option; });
    return found == std::end(kKinds) ? nullptr : found;
}

const Value *valueWhere(const Kind &kind, auto matches)
{
    const auto found = std::find_if(kind.values.begin(), kind.values.end(), matches);
    return found == kind.values.end() ? nullptr : &*found;
}

const Value *valueOf(const Kind &kind, std::optional<int> qt)
{
    return valueWhere(kind, [qt](const Value &value) { return value.qt == qt; });
}

// Blanks and case never matter in what the user types: "  8 datos" is "8 Datos".
QString normalised(const QString &text)
{
    return text.simplified().toLower();
}

// A whole number, optionally followed by the unit word.
std::optional<int> numberWithUnit(const QString &text, const QString &unit)
{
    // Nine digits at most keep toInt() within range, since 999999999 is below 2147483647. A tenth
    // digit falls into the second group and is then refused as a wrong unit.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})(?:\\s*(\\S+))?$"));
    const QRegularExpressionMatch match = pattern.match(normalised(text));
    if (!match.hasMatch())
        return std::nullopt;
    // The second group holds at least one character when it is captured, so a caller that accepts
    // no unit refuses any trailing word: "9600 bps" is not a speed. The unit must be given in
    // lower case, because the text has been lowered.
    if (match.hasCaptured(2) && match.captured(2) != unit)
        return std::nullopt;
    return match.captured(1).toInt();
}

// A setting that the panel does not offer is typed in the query's words wherever it is typed.
Words wordsFor(const Kind &kind, Words words)
{
    const bool offered = std::any_of(kind.values.begin(), kind.values.end(),
                                     [](const Value &value) { return value.panel; });
    return offered ? words : Words::Query;
}

// The value (Qt's) that a text names for a setting.
std::optional<int> parsed(const Kind &kind, const QString &text, Words words)
{
    if (kind.unit) {
        const std::optional<int> number = numberWithUnit(text, QLatin1String(kind.unit));
        if (!number)
            return std::nullopt;
        if (kind.values.empty())
            return *number > 0 ? number : std::nullopt;
        const Value *value = valueWhere(kind, [&](const Value &v) { return v.typed && v.typed == *number; });
        return value ? std::optional(value->qt) : std::nullopt;
    }
    const QString typed = normalised(text);
    const bool queryWords = wordsFor(kind, words) == Words::Query;
    const Value *value = valueWhere(kind, [&](const Value &v) {
        return (v.panel && typed == tr(v.panel).toLower())
            || (queryWords && v.query && typed == tr(v.query).toLower());
    });
    return value ? std::optional(value->qt) : std::nullopt;
}

// "a, b o c"
QString listOf(QStringList words)
{
    if (words.isEmpty())
        return {};
    const QString last = words.takeLast();
    return words.isEmpty() ? last : tr("%1 o %2").arg(words.join(QStringLiteral(", ")), last);
}

// «a», «b» o «c»
QString choicesOf(QStringList words)
{
    for (QString &word : words)
        word = tr("«%1»").arg(word);
    return listOf(words);
}

// The numbers typed for a setting: "de 5 a 8" when more than two follow one another, else
// each ("1 o 2").
QString numbersOf(const Kind &kind)
{
    QList<int> numbers;
    for (const Value &value : kind.values) {
        if (value.typed)
            numbers.append(value.typed);
    }
    const bool run = numbers.size() > 2
        && std::adjacent_find(numbers.begin(), numbers.end(), [](int a, int b) { return b != a + 1; })
            == numbers.end();
    if (run)
        return tr("de %1 a %2").arg(numbers.first()).arg(numbers.last());
    QStringList words;
    for (const int number : numbers)
        words.append(QString::number(number));
    return listOf(words);
}

// The words a setting's values are typed as, in these words' list.
QStringList wordsOf(const Kind &kind, Words words)
{
    QStringList list;
    for (const Value &value : kind.values) {
        if (const char *word = words == Words::Query ? value.query : value.panel)
            list.append(tr(word));
    }
    return list;
}

QString problemOf(const Kind &kind, const QString &text, Words words)
{
    if (kind.values.empty())
        return tr(kind.problem).arg(text);
    if (kind.unit) {
        const Value *start = valueOf(kind, kind.fields.valueIn(LineSettings()));
        return tr(kind.problem).arg(text, numbersOf(kind), start && start->panel ? tr(start->panel) : QString());
    }
    return tr(kind.problem).arg(text, choicesOf(wordsOf(kind, wordsFor(kind, words))));
}

// How a line read back names a value it runs, or the setting's unknown value.
QString readWord(const Kind &kind, std::optional<int> qt)
{
    if (kind.values.empty())
        return tr(kind.unknown).arg(qt.value_or(0));
    if (const Value *value = qt ? valueOf(kind, qt) : nullptr)
        return tr(value->read);
    return tr(kind.unknown);
}

QString chosenWord(const Kind &kind, const LineSettings &line)
{
    const int qt = kind.fields.valueIn(line);
    if (const Value *value = valueOf(kind, qt); value && value->chosen)
        return tr(value->chosen);
    const QString word = readWord(kind, qt);
    return kind.chosen ? tr(kind.chosen).arg(word) : word;
}

} // namespace

namespace SettingCatalog {

QStringList panelEntries(PortOption option)
{
    const Kind *kind = kindOf(option);
    if (!kind)
        return {};
    QStringList entries;
    for (const qint32 number : kind->listed)
        entries.append(QString::number(number));
    return entries + wordsOf(*kind, Words::Panel);
}

QString queryChoices(PortOption option)
{
    const Kind *kind = kindOf(option);
    return kind ? choicesOf(wordsOf(*kind, Words::Query)) : QString();
}

QString queryValues(PortOption option)
{
    const Kind *kind = kindOf(option);
    if (!kind)
        return {};
    return kind->unit ? numbersOf(*kind) : listOf(wordsOf(*kind, Words::Query));
}

QString queryWord(PortOption option, const LineSettings &line)
{
    const Kind *kind = kindOf(option);
    if (!kind)
        return {};
    const int qt = kind->fields.valueIn(line);
    const Value *value = valueOf(*kind, qt);
    if (!value)
        return QString::number(qt);
    if (value->query)
        return tr(value->query);
    return QString::number(value->typed);
}

std::optional<qint32> baudRate(const QString &text)
{
    return parsed(*kindOf(PortOption::Speed), text, Words::Panel);
}

std::optional<QSerialPort::DataBits> dataBits(const QString &text)
{
    if (const std::optional<int> value = parsed(*kindOf(PortOption::DataBits), text, Words::Panel))
        return QSerialPort::DataBits(*value);
    return std::nullopt;
}

std::optional<QSerialPort::Parity> parity(const QString &text, Words words)
{
    if (const std::optional<int> value = parsed(*kindOf(PortOption::Parity), text, words))
        return QSerialPort::Parity(*value);
    return std::nullopt;
}

std::optional<QSerialPort::StopBits> stopBits(const QString &text)
{
    if (const std::optional<int> value = parsed(*kindOf(PortOption::StopBits), text, Words::Panel))
        return QSerialPort::StopBits(*value);
    return std::nullopt;
}

std::optional<QSerialPort::FlowControl> flowControl(const QString &text)
{
    if (const std::optional<int> value = parsed(*kindOf(PortOption::FlowControl), text, Words::Query))
        return QSerialPort::FlowControl(*value);
    return std::nullopt;
}

Choice choose(PortOption option, const QString &text, const LineSettings &onto, Words words)
{
    const Kind *kind = kindOf(option);
    if (!kind)
        return {};
    const QString value = text.trimmed();
    const std::optional<int> qt = parsed(*kind, value, words);
    if (!qt)
        return {std::nullopt, {}, problemOf(*kind, value, words)};
    LineSettings line = onto;
    kind->fields.putIn(line, *qt);
    return {line, chosenWord(*kind, line), {}};
}

LineSettings withStart(PortOption option, LineSettings onto)
{
    return withSetting(option, LineSettings(), onto);
}

LineSettings withSetting(PortOption option, const LineSettings &from, LineSettings onto)
{
    if (const Kind *kind = kindOf(option))
        kind->fields.putIn(onto, kind->fields.valueIn(from));
    return onto;
}

QString chosen(PortOption option, const LineSettings &line)
{
    const Kind *kind = kindOf(option);
    return kind ? chosenWord(*kind, line) : QString();
}

QString sentence(const LineSettings &line)
{
    const auto word = [&line](PortOption option) {
        const Kind &kind = *kindOf(option);
        return readWord(kind, kind.fields.valueIn(line));
    };
    const QString speed = QString::number(line.baudRate);
    const QString dataBits = word(PortOption::DataBits);
    const QString parity = word(PortOption::Parity);
    const QString stopBits = word(PortOption::StopBits);
    if (line.flowControl == QSerialPort::NoFlowControl)
        return tr("la configuración de %1 bit/s, %2, %3 y %4").arg(speed, dataBits, parity, stopBits);
    return tr("la configuración de %1 bit/s, %2, %3, %4 y %5")
        .arg(speed, dataBits, parity, stopBits, word(PortOption::FlowControl));
}

TermiosForm termiosForm(const LineSettings &line)
{
    TermiosForm form;
    for (const Kind &kind : kKinds) {
        const Value *value = valueOf(kind, kind.fields.valueIn(line));
        if (!value || !value->termios)
            continue;
        form.cflagMask |= kind.termiosMask.cflag;
        form.iflagMask |= kind.termiosMask.iflag;
        form.cflag |= value->termios->cflag & kind.termiosMask.cflag;
        form.iflag |= value->termios->iflag & kind.termiosMask.iflag;
    }
    return form;
}

Line fromTermios(qint32 speed, quint32 cflag, quint32 iflag)
{
    Line line;
    line.baudRate = speed;
#if defined(Q_OS_LINUX)
    for (const Kind &kind : kKinds) {
        if (kind.values.empty())
            continue;
        const bool enabled = !kind.termiosEnable || (cflag & kind.termiosEnable);
        const Flags held{enabled ? cflag & kind.termiosMask.cflag : 0,
                         enabled ? iflag & kind.termiosMask.iflag : 0};
        // Both flow controls at once, or XON without XOFF, is no value the line was given.
        const Value *value = valueWhere(kind, [&held](const Value &v) {
            return v.termios && v.termios->cflag == held.cflag && v.termios->iflag == held.iflag;
        });
        kind.fields.readInto(line, value ? std::optional(value->qt) : std::nullopt);
    }
#else
    Q_UNUSED(cflag);
    Q_UNUSED(iflag);
#endif
    return line;
}

CommStateForm commStateForm(const LineSettings &line)
{
    CommStateForm state;
    state.baudRate = quint32(line.baudRate);
    for (const Kind &kind : kKinds) {
        if (!kind.dcbField.write)
            continue;
        const Value *value = valueOf(kind, kind.fields.valueIn(line));
        kind.dcbField.write(state, value ? value->dcb : quint8(0));
    }
    return state;
}

Line fromCommState(const CommStateForm &state)
{
    Line line;
    line.baudRate = qint32(state.baudRate);
    for (const Kind &kind : kKinds) {
        if (!kind.dcbField.read)
            continue;
        const std::optional<quint8> number = kind.dcbField.read(state);
        const Value *value =
            number ? valueWhere(kind, [&number](const Value &v) { return v.dcb == *number; }) : nullptr;
        kind.fields.readInto(line, value ? std::optional(value->qt) : std::nullopt);
    }
    return line;
}

quint8 rfc2217Command(PortOption option)
{
    const Kind *kind = kindOf(option);
    return kind ? kind->rfc2217Command : quint8(0);
}

QByteArray rfc2217Value(PortOption option, const LineSettings &line)
{
    const Kind *kind = kindOf(option);
    if (!kind)
        return {};
    if (kind->values.empty()) {
        QByteArray value(4, '\0');
        qToBigEndian(quint32(kind->fields.valueIn(line)), value.data());
        return value;
    }
    // 0 asks the server for its value: the answer then differs and the setting is refused.
    const Value *value = valueOf(*kind, kind->fields.valueIn(line));
    return QByteArray(1, char(value ? value->rfc2217 : 0));
}

std::optional<int> fromRfc2217(PortOption option, const QByteArray &value)
{
    const Kind *kind = kindOf(option);
    if (!kind)
        return std::nullopt;
    if (kind->values.empty()) {
        if (value.size() != 4)
            return std::nullopt;
        const quint32 number = qFromBigEndian<quint32>(value.constData());
        if (number == 0 || number > quint32(std::numeric_limits<qint32>::max()))
            return std::nullopt;
        return int(number);
    }
    if (value.size() != 1)
        return std::nullopt;
    const quint8 code = quint8(value.at(0));
    const Value *found = valueWhere(*kind, [code](const Value &v) { return v.rfc2217 == code; });
    return found ? std::optional(found->qt) : std::nullopt;
}

QString named(PortOption option, const Line &line)
{
    const Kind *kind = kindOf(option);
    return kind ? readWord(*kind, kind->fields.readIn(line)) : QString();
}

std::optional<QString> kept(const LineSettings &asked, const Line &taken)
{
    QStringList differences;
    for (const Kind &kind : kKinds) {
        const std::optional<int> read = kind.fields.readIn(taken);
        if (read != kind.fields.valueIn(asked))
            differences.append(readWord(kind, read));
    }
    if (differences.isEmpty())
        return std::nullopt;
    const QString last = differences.takeLast();
    if (differences.isEmpty())
        return last;
    return tr("%1 y %2").arg(differences.join(QStringLiteral(", ")), last);
}

} // namespace SettingCatalog
