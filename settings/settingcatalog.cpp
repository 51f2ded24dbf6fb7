#include "settings/settingcatalog.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <iterator>

#if defined(Q_OS_LINUX)
#include <termios.h>
#endif

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SettingCatalog", text);
}

#if defined(Q_OS_LINUX)
constexpr quint32 kDataBitsMask = CSIZE;
constexpr quint32 kParityMask = PARENB | PARODD | CMSPAR;
constexpr quint32 kStopBitsMask = CSTOPB;
constexpr quint32 kCs5 = CS5, kCs6 = CS6, kCs7 = CS7, kCs8 = CS8;
constexpr quint32 kParEnb = PARENB, kParOdd = PARODD, kCmsPar = CMSPAR, kCStopB = CSTOPB;
// Qt sets IXANY beside IXON and IXOFF; whether any byte restarts the output is not compared.
constexpr quint32 kRtsCts = CRTSCTS, kXonXoff = IXON | IXOFF;
#else
// Elsewhere no line is read through termios: its forms are empty.
constexpr quint32 kDataBitsMask = 0, kParityMask = 0, kStopBitsMask = 0;
constexpr quint32 kCs5 = 0, kCs6 = 0, kCs7 = 0, kCs8 = 0;
constexpr quint32 kParEnb = 0, kParOdd = 0, kCmsPar = 0, kCStopB = 0;
constexpr quint32 kRtsCts = 0, kXonXoff = 0;
#endif
constexpr quint8 kRtsHandshake = 2;

// One value of a setting that has a list of them.
struct Entry
{
    PortOption option;
    int value;
    // The panel's list entry, also the word typed there; nullptr when the panel offers none.
    const char *panelWord;
    // The word the query's option takes besides the panel's; nullptr when it takes none.
    const char *queryWord;
    // How a line read back is described that runs this value.
    const char *readWord;
    // Its termios control flags, within its setting's mask.
    quint32 cflag;
    // Its number in a DCB; for the flow control, the DCB's fields as bits (kDcbRtsCts...).
    quint8 dcb;
    // Its termios input flags, within its setting's mask.
    quint32 iflag = 0;
};

constexpr quint8 kDcbRtsCts = 1, kDcbXonXoff = 2;

// Five data bits are typed but not listed: the panel lists what devices use.
constexpr Entry kEntries[] = {
    {PortOption::DataBits, QSerialPort::Data5, nullptr, nullptr, nullptr, kCs5, 5},
    {PortOption::DataBits, QSerialPort::Data6, nullptr, nullptr, nullptr, kCs6, 6},
    {PortOption::DataBits, QSerialPort::Data7, QT_TRANSLATE_NOOP("SettingCatalog", "7 Datos"), nullptr, nullptr, kCs7, 7},
    {PortOption::DataBits, QSerialPort::Data8, QT_TRANSLATE_NOOP("SettingCatalog", "8 Datos"), nullptr, nullptr, kCs8, 8},
    {PortOption::Parity, QSerialPort::NoParity, QT_TRANSLATE_NOOP("SettingCatalog", "Sin Paridad"),
     QT_TRANSLATE_NOOP("SettingCatalog", "ninguna"), QT_TRANSLATE_NOOP("SettingCatalog", "sin paridad"), 0, 0},
    {PortOption::Parity, QSerialPort::EvenParity, QT_TRANSLATE_NOOP("SettingCatalog", "Paridad Par"),
     QT_TRANSLATE_NOOP("SettingCatalog", "par"), QT_TRANSLATE_NOOP("SettingCatalog", "paridad par"), kParEnb, 2},
    {PortOption::Parity, QSerialPort::OddParity, QT_TRANSLATE_NOOP("SettingCatalog", "Paridad Impar"),
     QT_TRANSLATE_NOOP("SettingCatalog", "impar"), QT_TRANSLATE_NOOP("SettingCatalog", "paridad impar"),
     kParEnb | kParOdd, 1},
    // Mark and space parity are never asked for, but a line may run them.
    {PortOption::Parity, QSerialPort::SpaceParity, nullptr, nullptr,
     QT_TRANSLATE_NOOP("SettingCatalog", "paridad espacio"), kParEnb | kCmsPar, 4},
    {PortOption::Parity, QSerialPort::MarkParity, nullptr, nullptr,
     QT_TRANSLATE_NOOP("SettingCatalog", "paridad marca"), kParEnb | kCmsPar | kParOdd, 3},
    {PortOption::StopBits, QSerialPort::OneStop, QT_TRANSLATE_NOOP("SettingCatalog", "1 Bit"), nullptr,
     QT_TRANSLATE_NOOP("SettingCatalog", "1 bit de parada"), 0, 0},
    // One and a half stop bits are Windows' only; termios has no form for them.
    {PortOption::StopBits, QSerialPort::OneAndHalfStop, nullptr, nullptr,
     QT_TRANSLATE_NOOP("SettingCatalog", "1,5 bits de parada"), quint32(-1), 1},
    {PortOption::StopBits, QSerialPort::TwoStop, QT_TRANSLATE_NOOP("SettingCatalog", "2 Bit"), nullptr,
     QT_TRANSLATE_NOOP("SettingCatalog", "2 bits de parada"), kCStopB, 2},
    {PortOption::FlowControl, QSerialPort::NoFlowControl, nullptr,
     QT_TRANSLATE_NOOP("SettingCatalog", "ninguno"),
     QT_TRANSLATE_NOOP("SettingCatalog", "sin control de flujo"), 0, 0, 0},
    {PortOption::FlowControl, QSerialPort::HardwareControl, nullptr,
     QT_TRANSLATE_NOOP("SettingCatalog", "rts-cts"),
     QT_TRANSLATE_NOOP("SettingCatalog", "control de flujo RTS/CTS"), kRtsCts, kDcbRtsCts, 0},
    {PortOption::FlowControl, QSerialPort::SoftwareControl, nullptr,
     QT_TRANSLATE_NOOP("SettingCatalog", "xon-xoff"),
     QT_TRANSLATE_NOOP("SettingCatalog", "control de flujo XON/XOFF"), 0, kDcbXonXoff, kXonXoff},
};

// The speeds the panel lists; any other whole number is typed.
constexpr qint32 kListedSpeeds[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

int valueOf(PortOption option, const LineSettings &line)
{
    switch (option) {
    case PortOption::Speed:
        return line.baudRate;
    case PortOption::DataBits:
        return line.dataBits;
    case PortOption::Parity:
        return line.parity;
    case PortOption::StopBits:
        return line.stopBits;
    case PortOption::FlowControl:
        return line.flowControl;
    case PortOption::Port:
        break;
    }
    return 0;
}

void setValue(PortOption option, int value, LineSettings &line)
{
    switch (option) {
    case PortOption::Speed:
        line.baudRate = value;
        break;
    case PortOption::DataBits:
        line.dataBits = QSerialPort::DataBits(value);
        break;
    case PortOption::Parity:
        line.parity = QSerialPort::Parity(value);
        break;
    case PortOption::StopBits:
        line.stopBits = QSerialPort::StopBits(value);
        break;
    case PortOption::FlowControl:
        line.flowControl = QSerialPort::FlowControl(value);
        break;
    case PortOption::Port:
        break;
    }
}

const Entry *entryWhere(PortOption option, auto matches)
{
    for (const Entry &entry : kEntries) {
        if (entry.option == option && matches(entry))
            return &entry;
    }
    return nullptr;
}

const Entry *entryOf(PortOption option, int value)
{
    return entryWhere(option, [value](const Entry &entry) { return entry.value == value; });
}

// Blanks and case never matter in what the user types: "  8 datos" is "8 Datos".
QString normalised(const QString &text)
{
    return text.simplified().toLower();
}

// A whole number, optionally followed by one of the given unit words.
std::optional<int> numberWithUnit(const QString &text, const QString &unit)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})(?:\\s*(\\S+))?$"));
    const QRegularExpressionMatch match = pattern.match(normalised(text));
    if (!match.hasMatch())
        return std::nullopt;
    if (match.hasCaptured(2) && match.captured(2) != unit)
        return std::nullopt;
    return match.captured(1).toInt();
}

// «a», «b» o «c»
QString choicesOf(QStringList words)
{
    for (QString &word : words)
        word = tr("«%1»").arg(word);
    const QString last = words.takeLast();
    return words.isEmpty() ? last : tr("%1 o %2").arg(words.join(QStringLiteral(", ")), last);
}

QString problemOf(PortOption option, const QString &value, SettingCatalog::Words words)
{
    switch (option) {
    case PortOption::Speed:
        return tr("«%1» no es una velocidad. Escriba un número entero de bits por segundo, "
                  "por ejemplo 9600 o 115200.")
            .arg(value);
    case PortOption::Parity:
        return tr("«%1» no es una paridad. Elija %2.")
            .arg(value, words == SettingCatalog::Words::Query
                            ? SettingCatalog::queryChoices(option)
                            : choicesOf(SettingCatalog::panelEntries(option)));
    case PortOption::DataBits:
        return tr("«%1» no es un número de bits de datos. Escriba de 5 a 8, por ejemplo "
                  "«8 Datos».")
            .arg(value);
    case PortOption::StopBits:
        return tr("«%1» no es un número de bits de parada. Escriba 1 o 2, por ejemplo «1 Bit».")
            .arg(value);
    case PortOption::FlowControl:
        return tr("«%1» no es un control de flujo. Elija %2.")
            .arg(value, SettingCatalog::queryChoices(option));
    case PortOption::Port:
        break;
    }
    return {};
}

// How a line read back names a value it runs, or the setting's unknown value.
QString readWord(PortOption option, std::optional<int> value)
{
    switch (option) {
    case PortOption::Speed:
        return tr("%1 bit/s").arg(value.value_or(0));
    case PortOption::DataBits:
        if (value && entryOf(option, *value))
            return tr("%1 bits de datos").arg(*value);
        return tr("un número de bits de datos desconocido");
    case PortOption::Parity:
        if (const Entry *entry = value ? entryOf(option, *value) : nullptr)
            return tr(entry->readWord);
        return tr("una paridad desconocida");
    case PortOption::StopBits:
        if (const Entry *entry = value ? entryOf(option, *value) : nullptr)
            return tr(entry->readWord);
        return tr("un número de bits de parada desconocido");
    case PortOption::FlowControl:
        if (const Entry *entry = value ? entryOf(option, *value) : nullptr)
            return tr(entry->readWord);
        return tr("un control de flujo desconocido");
    case PortOption::Port:
        break;
    }
    return {};
}

template<typename Enum>
std::optional<Enum> enumOf(const Entry *entry)
{
    if (!entry)
        return std::nullopt;
    return Enum(entry->value);
}

std::optional<int> optionalInt(auto value)
{
    if (!value)
        return std::nullopt;
    return int(*value);
}

std::optional<int> readValue(PortOption option, const SettingCatalog::Line &line)
{
    switch (option) {
    case PortOption::Speed:
        return line.baudRate;
    case PortOption::DataBits:
        return optionalInt(line.dataBits);
    case PortOption::Parity:
        return optionalInt(line.parity);
    case PortOption::StopBits:
        return optionalInt(line.stopBits);
    case PortOption::FlowControl:
        return optionalInt(line.flowControl);
    case PortOption::Port:
        break;
    }
    return std::nullopt;
}

constexpr PortOption kSettings[] = {PortOption::Speed, PortOption::DataBits, PortOption::Parity,
                                    PortOption::StopBits, PortOption::FlowControl};

// The termios flags that hold a setting.
SettingCatalog::TermiosForm maskOf(PortOption option)
{
    switch (option) {
    case PortOption::DataBits:
        return {kDataBitsMask, 0, 0, 0};
    case PortOption::Parity:
        return {kParityMask, 0, 0, 0};
    case PortOption::StopBits:
        return {kStopBitsMask, 0, 0, 0};
    case PortOption::FlowControl:
        return {kRtsCts, 0, kXonXoff, 0};
    case PortOption::Speed:
    case PortOption::Port:
        break;
    }
    return {};
}

} // namespace

namespace SettingCatalog {

QStringList panelEntries(PortOption option)
{
    QStringList entries;
    if (option == PortOption::Speed) {
        for (const qint32 speed : kListedSpeeds)
            entries.append(QString::number(speed));
        return entries;
    }
    for (const Entry &entry : kEntries) {
        if (entry.option == option && entry.panelWord)
            entries.append(tr(entry.panelWord));
    }
    return entries;
}

QString queryChoices(PortOption option)
{
    QStringList words;
    for (const Entry &entry : kEntries) {
        if (entry.option == option && entry.queryWord)
            words.append(tr(entry.queryWord));
    }
    return words.isEmpty() ? QString() : choicesOf(words);
}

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
    if (!value)
        return std::nullopt;
    return enumOf<QSerialPort::DataBits>(entryOf(PortOption::DataBits, *value));
}

std::optional<QSerialPort::Parity> parity(const QString &text, Words words)
{
    const QString typed = normalised(text);
    return enumOf<QSerialPort::Parity>(entryWhere(PortOption::Parity, [&](const Entry &entry) {
        return (entry.panelWord && typed == tr(entry.panelWord).toLower())
            || (words == Words::Query && entry.queryWord && typed == tr(entry.queryWord));
    }));
}

std::optional<QSerialPort::StopBits> stopBits(const QString &text)
{
    const std::optional<int> value = numberWithUnit(text, QStringLiteral("bit"));
    if (value == 1)
        return QSerialPort::OneStop;
    if (value == 2)
        return QSerialPort::TwoStop;
    return std::nullopt;
}

std::optional<QSerialPort::FlowControl> flowControl(const QString &text)
{
    const QString typed = normalised(text);
    return enumOf<QSerialPort::FlowControl>(entryWhere(PortOption::FlowControl, [&](const Entry &entry) {
        return typed == tr(entry.queryWord);
    }));
}

Choice choose(PortOption option, const QString &text, const LineSettings &onto, Words words)
{
    const QString value = text.trimmed();
    std::optional<int> parsed;
    switch (option) {
    case PortOption::Speed:
        parsed = baudRate(value);
        break;
    case PortOption::DataBits:
        parsed = optionalInt(dataBits(value));
        break;
    case PortOption::Parity:
        parsed = optionalInt(parity(value, words));
        break;
    case PortOption::StopBits:
        parsed = optionalInt(stopBits(value));
        break;
    case PortOption::FlowControl:
        parsed = optionalInt(flowControl(value));
        break;
    case PortOption::Port:
        break;
    }
    if (!parsed)
        return {std::nullopt, {}, problemOf(option, value, words)};
    LineSettings line = onto;
    setValue(option, *parsed, line);
    return {line, chosen(option, line), {}};
}

LineSettings withStart(PortOption option, LineSettings onto)
{
    return withSetting(option, LineSettings(), onto);
}

LineSettings withSetting(PortOption option, const LineSettings &from, LineSettings onto)
{
    setValue(option, valueOf(option, from), onto);
    return onto;
}

QString chosen(PortOption option, const LineSettings &line)
{
    switch (option) {
    case PortOption::Speed:
        return tr("la velocidad de %1 bit/s").arg(line.baudRate);
    case PortOption::Parity:
        // "la paridad par", but a line without it is no parity of its own.
        if (line.parity == QSerialPort::NoParity)
            return tr("trabajar sin paridad");
        return tr("la %1").arg(readWord(option, valueOf(option, line)));
    case PortOption::DataBits:
    case PortOption::StopBits:
    case PortOption::FlowControl:
        return readWord(option, valueOf(option, line));
    case PortOption::Port:
        break;
    }
    return {};
}

QString sentence(const LineSettings &line)
{
    const auto word = [&line](PortOption option) { return readWord(option, valueOf(option, line)); };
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
    for (const PortOption option : kSettings) {
        const Entry *entry = entryOf(option, valueOf(option, line));
        if (!entry || entry->cflag == quint32(-1))
            continue;
        const TermiosForm mask = maskOf(option);
        form.cflagMask |= mask.cflagMask;
        form.iflagMask |= mask.iflagMask;
        form.cflag |= entry->cflag & mask.cflagMask;
        form.iflag |= entry->iflag & mask.iflagMask;
    }
    return form;
}

Line fromTermios(qint32 speed, quint32 cflag, quint32 iflag)
{
    const auto readAs = [cflag, iflag](PortOption option) {
        const TermiosForm mask = maskOf(option);
        const Entry *entry = entryWhere(option, [&](const Entry &e) {
            return e.cflag != quint32(-1) && (cflag & mask.cflagMask) == e.cflag
                && (iflag & mask.iflagMask) == e.iflag;
        });
        return entry ? std::optional<int>(entry->value) : std::nullopt;
    };
    Line line;
    line.baudRate = speed;
#if defined(Q_OS_LINUX)
    line.dataBits = QSerialPort::DataBits(*readAs(PortOption::DataBits));
    // PARODD and CMSPAR mean nothing without PARENB.
    line.parity = (cflag & kParEnb) ? QSerialPort::Parity(*readAs(PortOption::Parity))
                                    : QSerialPort::NoParity;
    line.stopBits = QSerialPort::StopBits(*readAs(PortOption::StopBits));
    // Both ways at once, or XON without XOFF, is no flow control the line was given.
    if (const std::optional<int> flow = readAs(PortOption::FlowControl))
        line.flowControl = QSerialPort::FlowControl(*flow);
    else
        line.flowControl = std::nullopt;
#else
    Q_UNUSED(readAs);
#endif
    return line;
}

CommStateForm commStateForm(const LineSettings &line)
{
    const auto dcb = [&line](PortOption option) {
        const Entry *entry = entryOf(option, valueOf(option, line));
        return entry ? entry->dcb : quint8(0);
    };
    const quint8 flow = dcb(PortOption::FlowControl);
    return {quint32(line.baudRate), dcb(PortOption::DataBits), dcb(PortOption::Parity),
            dcb(PortOption::StopBits), bool(flow & kDcbRtsCts),
            flow & kDcbRtsCts ? kRtsHandshake : quint8(0), bool(flow & kDcbXonXoff),
            bool(flow & kDcbXonXoff)};
}

Line fromCommState(const CommStateForm &state)
{
    const auto readAs = [](PortOption option, quint8 number) {
        const Entry *entry = entryWhere(option, [number](const Entry &e) { return e.dcb == number; });
        return entry ? std::optional<int>(entry->value) : std::nullopt;
    };
    Line line;
    line.baudRate = qint32(state.baudRate);
    if (const std::optional<int> v = readAs(PortOption::DataBits, state.byteSize))
        line.dataBits = QSerialPort::DataBits(*v);
    if (const std::optional<int> v = readAs(PortOption::Parity, state.parity))
        line.parity = QSerialPort::Parity(*v);
    if (const std::optional<int> v = readAs(PortOption::StopBits, state.stopBits))
        line.stopBits = QSerialPort::StopBits(*v);
    // RTS/CTS takes CTS for the output and RTS for the input, XON/XOFF both ways; half of one
    // is no flow control the line was given. RTS held on or off by hand is none.
    const bool rtsCts = state.outxCtsFlow && state.rtsControl == kRtsHandshake;
    const bool rtsCtsPart = state.outxCtsFlow || state.rtsControl == kRtsHandshake;
    const bool xonXoff = state.outX && state.inX;
    const bool xonXoffPart = state.outX || state.inX;
    const quint8 flow = (rtsCts ? kDcbRtsCts : 0) | (xonXoff ? kDcbXonXoff : 0);
    const bool partial = (rtsCtsPart && !rtsCts) || (xonXoffPart && !xonXoff);
    const Entry *entry = partial ? nullptr : entryWhere(PortOption::FlowControl, [flow](const Entry &e) {
        return e.dcb == flow;
    });
    line.flowControl = entry ? std::optional(QSerialPort::FlowControl(entry->value)) : std::nullopt;
    return line;
}

QString named(PortOption option, const Line &line)
{
    return readWord(option, readValue(option, line));
}

std::optional<QString> kept(const LineSettings &asked, const Line &taken)
{
    QStringList differences;
    for (const PortOption option : kSettings) {
        const std::optional<int> read = readValue(option, taken);
        if (read != valueOf(option, asked))
            differences.append(readWord(option, read));
    }
    if (differences.isEmpty())
        return std::nullopt;
    const QString last = differences.takeLast();
    if (differences.isEmpty())
        return last;
    return tr("%1 y %2").arg(differences.join(QStringLiteral(", ")), last);
}

} // namespace SettingCatalog
