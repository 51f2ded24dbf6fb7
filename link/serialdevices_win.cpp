#include "link/serialdevices.h"

#include <QSerialPortInfo>

namespace SerialDevices {

QStringList present()
{
    // Qt reads Windows' device lists without opening ports.
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.systemLocation());
    return names;
}

} // namespace SerialDevices
