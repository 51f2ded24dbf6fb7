/*
 * Applies the Windows naming rules that portnames.cpp leaves to the system. Names pass through
 * WindowsPortName::shown() before they are kept as devices, and are compared with samePort(); no
 * path is resolved as on Linux. deviceNamed() accepts a name only while a matching device is
 * present.
 */
#include "link/portnames.h"
#include "link/portnames_p.h"

#include "link/serialdevices.h"
#include "link/windowsportname.h"

namespace PortNamesPlatform {

QString variableDevice(const QByteArray &variable)
{
    const QString chosen = qEnvironmentVariable(variable.constData()).trimmed();
    if (chosen.isEmpty())
        return {};
    return PortNames::deviceOf(chosen);
}

QString defaultDevice(int n)
{
    // The number is used as it is, without the Linux shift by one: port 3 is COM3.
    return QStringLiteral("COM%1").arg(n);
}

QString typedName(const QString &text)
{
    // "\\.\COM3" is COM3 as its user knows it.
    return WindowsPortName::shown(text);
}

std::optional<PortId> deviceNamed(const QString &name)
{
    for (const QString &location : SerialDevices::present()) {
        if (WindowsPortName::samePort(location, name)) {
            const QString shown = WindowsPortName::shown(location);
            return PortId{shown, shown};
        }
    }
    return std::nullopt;
}

} // namespace PortNamesPlatform

namespace PortNames {

QString deviceOf(const QString &text)
{
    // "\\.\COM3", "com3" and "COM3" are one port, known as COM3.
    return WindowsPortName::shown(text.trimmed());
}

bool sameDevice(const QString &a, const QString &b)
{
    return WindowsPortName::samePort(a, b);
}

} // namespace PortNames
