#include "link/linkmessages_p.h"

#include <QFileInfo>

namespace LinkMessagesPlatform {

bool heldByAnotherProgram(const PortId &port)
{
    // The device file's own permissions tell a refusal to this user from a port in use.
    const QFileInfo info(port.device);
    return info.isReadable() && info.isWritable();
}

QString exampleDevice()
{
    return QStringLiteral("/dev/ttyUSB0");
}

} // namespace LinkMessagesPlatform
