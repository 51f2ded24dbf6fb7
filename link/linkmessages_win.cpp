#include "link/linkmessages_p.h"

namespace LinkMessagesPlatform {

bool heldByAnotherProgram(const PortId &port)
{
    // A COM port refused to us is nearly always open in another program.
    Q_UNUSED(port);
    return true;
}

QString exampleDevice()
{
    return QStringLiteral("COM5");
}

} // namespace LinkMessagesPlatform
