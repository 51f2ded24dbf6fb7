#include "link/portnames.h"

#include "link/serialdevices.h"
#include "link/windowsportname.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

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
        // A script's RECEPCION_COM1=$DEVICE with DEVICE unset must not quietly mean the
        // machine's own first port.
        const QString chosen = qEnvironmentVariable(variable.constData()).trimmed();
        if (!chosen.isEmpty())
            id.device = deviceOf(chosen);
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
    if (t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1String("./"))
        || t.startsWith(QLatin1String("../"))) {
        return PortId{t, deviceOf(t)};
    }
    // A bare word names a device when there is one by that name under /dev, or when it can only
    // be a device's name (ttyUSB9, pts/9: a missing device, like /dev/ttyUSB9); "xyz" is more
    // likely a slip than a device that went away.
    static const QRegularExpression deviceName(QStringLiteral("^(tty|rfcomm)\\S+$|/"));
    if (!QFileInfo::exists(QStringLiteral("/dev/") + t) && !deviceName.match(t).hasMatch())
        return std::nullopt;
    return PortId{t, deviceOf(t)};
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
