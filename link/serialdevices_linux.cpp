/*
 * Lists this machine's devices from the kernel's tty class folder.
 */
#include "link/serialdevices.h"

namespace SerialDevices {

QStringList present()
{
    return fromSysfs(QStringLiteral("/sys/class/tty"), QStringLiteral("/dev"));
}

} // namespace SerialDevices
