#include "link/devicelister_p.h"

#include "link/windowsportname.h"

#include <QSerialPortInfo>

namespace DeviceListerPlatform {

QStringList systemPorts()
{
    // Windows users know a port as Device Manager shows it, COM3 with its description, not as
    // \\.\COM3. Qt reads Windows' device lists without opening any port.
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(WindowsPortName::withDescription(info.portName(), info.description()));
    return names;
}

} // namespace DeviceListerPlatform
