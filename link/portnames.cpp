#include "link/portnames.h"

#include "link/linename.h"
#include "link/serialdevices.h"
#include "link/windowsportname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <climits>
#include <cstdlib>
#endif

namespace {

#ifdef Q_OS_UNIX
bool isPath(const QByteArray &name)
{
    return name.startsWith('/') || name.startsWith("./") || name.startsWith("../");
}

// Whether the bytes are a file name that Qt can hand back to the system as it is: Qt decodes
// and encodes file names as UTF-8, and other bytes come back as U+FFFD.
bool survivesQt(const QByteArray &name)
{
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

// The device that a name given as the system's bytes stands for. A link whose name is no UTF-8
// (a name in Latin-1) leads to a device whose name is: the link is followed here, on its bytes.
QString deviceOfBytes(const QByteArray &bytes)
{
    const QByteArray name = bytes.trimmed();
    if (survivesQt(name))
        return PortNames::deviceOf(QFile::decodeName(name));
    const QByteArray absolute = isPath(name) ? name : QByteArray("/dev/") + name;
    char resolved[PATH_MAX];
    if (::realpath(absolute.constData(), resolved) && survivesQt(QByteArray(resolved)))
        return QFile::decodeName(QByteArray(resolved));
    return QFile::decodeName(absolute);
}

// The system's bytes of a word of this process's command line. Qt decoded the command line as
// UTF-8, and a word in another encoding cannot be encoded back; the arguments that the kernel
// keeps for the process still hold it, maybe after an option's '='.
QByteArray commandLineBytes(const QString &text)
{
    QFile arguments(QStringLiteral("/proc/self/cmdline"));
    if (!arguments.open(QIODevice::ReadOnly))
        return QFile::encodeName(text);
    for (const QByteArray &word : arguments.readAll().split('\0')) {
        const qsizetype equals = word.startsWith("--") ? word.indexOf('=') : -1;
        for (const QByteArray &candidate : {word, word.mid(equals + 1)}) {
            if (QFile::decodeName(candidate).trimmed() == text)
                return candidate.trimmed();
        }
    }
    return QFile::encodeName(text);
}
#endif

} // namespace

namespace PortNames {

QString variableName(int n)
{
    return QStringLiteral("RECEPCION_COM%1").arg(n);
}

PortId portNumber(int n)
{
    PortId id;
    id.name = QStringLiteral("Com %1").arg(n);
    id.number = n;
    const QByteArray variable = variableName(n).toLatin1();
    if (qEnvironmentVariableIsSet(variable.constData())) {
        // A line across the network is known by its name, in its one form; a name that starts
        // as one but is not (no port, "[" unclosed) is kept as it was, for whoever opens the
        // port to say what is wrong with it.
        const QString text = qEnvironmentVariable(variable.constData()).trimmed();
        if (const ParsedLineName parsed = LineName::parse(text);
            !parsed.name || parsed.name->isNetwork()) {
            id.device = parsed.name ? parsed.name->text() : text;
            return id;
        }
        // A script's RECEPCION_COM1=$DEVICE with DEVICE unset must not quietly mean the
        // machine's own first port.
#ifdef Q_OS_UNIX
        // A file name is the system's bytes, whatever they would read as in UTF-8.
        const QByteArray chosen = qgetenv(variable.constData()).trimmed();
        if (!chosen.isEmpty())
            id.device = deviceOfBytes(chosen);
#else
        const QString chosen = qEnvironmentVariable(variable.constData()).trimmed();
        if (!chosen.isEmpty())
            id.device = deviceOf(chosen);
#endif
        return id;
    }
#ifdef Q_OS_WIN
    id.device = QStringLiteral("COM%1").arg(n);
#else
    id.device = QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
    return id;
}

QString deviceOf(const QString &text)
{
    const QString t = text.trimmed();
#ifdef Q_OS_WIN
    // "\\.\COM3", "com3" and "COM3" are one port, known as COM3.
    return WindowsPortName::shown(t);
#else
    if (t.isEmpty())
        return t;
    // Qt opens a name that is no path under /dev, and a relative path from the current folder.
    const bool path = t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1String("./"))
        || t.startsWith(QLatin1String("../"));
    const QString absolute = path ? QDir::current().absoluteFilePath(t)
                                  : QStringLiteral("/dev/") + t;
    const QString target = QFileInfo(absolute).canonicalFilePath();
    return target.isEmpty() ? QDir::cleanPath(absolute) : target;
#endif
}

std::optional<PortId> fromText(const QString &text)
{
    // A line across the network names no device of this machine, on any system.
    const ParsedLineName parsed = LineName::parse(text);
    if (!parsed.name)
        return std::nullopt;
    if (parsed.name->isNetwork())
        return PortId{parsed.name->text(), parsed.name->text()};
#ifdef Q_OS_WIN
    // "\\.\COM3" is COM3 as its user knows it.
    const QString t = WindowsPortName::shown(text);
#else
    const QString t = text.trimmed();
#endif
    static const QRegularExpression numbered(QStringLiteral("^com\\s*(\\d{1,4})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = numbered.match(t);
    // On Windows "COM5" is both a numbered port and a system name; the numbered rule keeps
    // RECEPCION_COM5 working there too.
    if (match.hasMatch()) {
        const int n = match.captured(1).toInt();
        if (n >= 1)
            return portNumber(n);
        return std::nullopt;
    }
    if (t.isEmpty())
        return std::nullopt;
#ifdef Q_OS_WIN
    for (const QString &location : SerialDevices::present()) {
        if (WindowsPortName::samePort(location, t)) {
            const QString name = WindowsPortName::shown(location);
            return PortId{name, name};
        }
    }
    return std::nullopt;
#else
    // Typed into the Com list, a name is text; from the command line, it may be bytes that are
    // no UTF-8.
    const QString device = t.contains(QChar::ReplacementCharacter)
        ? deviceOfBytes(commandLineBytes(t))
        : deviceOf(t);
    if (t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1String("./"))
        || t.startsWith(QLatin1String("../"))) {
        return PortId{t, device};
    }
    // A bare word names a device when there is one by that name under /dev, or when it can only
    // be a device's name (ttyUSB9, pts/9: a missing device, like /dev/ttyUSB9); "xyz" is more
    // likely a slip than a device that went away.
    static const QRegularExpression deviceName(QStringLiteral("^(tty|rfcomm)\\S+$|/"));
    if (!QFileInfo::exists(device) && !deviceName.match(t).hasMatch())
        return std::nullopt;
    return PortId{t, device};
#endif
}

bool sameDevice(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return WindowsPortName::samePort(a, b);
#else
    return a == b;
#endif
}

} // namespace PortNames
