#include "link/portnames.h"
#include "link/portnames_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <climits>
#include <cstdlib>

namespace {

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

} // namespace

namespace PortNamesPlatform {

QString variableDevice(const QByteArray &variable)
{
    // A file name is the system's bytes, whatever they would read as in UTF-8.
    const QByteArray chosen = qgetenv(variable.constData()).trimmed();
    if (chosen.isEmpty())
        return {};
    return deviceOfBytes(chosen);
}

QString defaultDevice(int n)
{
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QString typedName(const QString &text)
{
    return text.trimmed();
}

std::optional<PortId> deviceNamed(const QString &name)
{
    // Typed into the Com list, a name is text; from the command line, it may be bytes that are
    // no UTF-8.
    const QString device = name.contains(QChar::ReplacementCharacter)
        ? deviceOfBytes(commandLineBytes(name))
        : PortNames::deviceOf(name);
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./"))
        || name.startsWith(QLatin1String("../"))) {
        return PortId{name, device};
    }
    // A bare word names a device when there is one by that name under /dev, or when it can only
    // be a device's name (ttyUSB9, pts/9: a missing device, like /dev/ttyUSB9); "xyz" is more
    // likely a slip than a device that went away.
    static const QRegularExpression deviceName(QStringLiteral("^(tty|rfcomm)\\S+$|/"));
    if (!QFileInfo::exists(device) && !deviceName.match(name).hasMatch())
        return std::nullopt;
    return PortId{name, device};
}

} // namespace PortNamesPlatform

namespace PortNames {

QString deviceOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    // Qt opens a name that is no path under /dev, and a relative path from the current folder.
    const bool path = t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1String("./"))
        || t.startsWith(QLatin1String("../"));
    const QString absolute = path ? QDir::current().absoluteFilePath(t)
                                  : QStringLiteral("/dev/") + t;
    const QString target = QFileInfo(absolute).canonicalFilePath();
    return target.isEmpty() ? QDir::cleanPath(absolute) : target;
}

bool sameDevice(const QString &a, const QString &b)
{
    return a == b;
}

} // namespace PortNames
