#include "link/portnames.h"

#include "link/windowsportname.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QtGlobal>

namespace PortNames {

PortId portNumber(int n)
{
    PortId id;
    id.name = QStringLiteral("Com %1").arg(n);
    const QByteArray variable = "RECEPCION_COM" + QByteArray::number(n);
    const QString chosen = qEnvironmentVariable(variable.constData());
    if (!chosen.isEmpty()) {
#ifdef Q_OS_WIN
        id.device = WindowsPortName::shown(chosen);
#else
        id.device = chosen;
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
#ifndef Q_OS_WIN
    if (t.startsWith(QLatin1Char('/')))
        return PortId{t, t};
#endif
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        if (WindowsPortName::samePort(info.portName(), t)) {
            const QString name = WindowsPortName::shown(info.portName());
            return PortId{name, name};
        }
#else
        if (info.portName() == t || info.systemLocation() == t)
            return PortId{info.systemLocation(), info.systemLocation()};
#endif
    }
    return std::nullopt;
}

bool sameDevice(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return WindowsPortName::samePort(a, b);
#else
    if (a == b)
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
#endif
}

} // namespace PortNames
