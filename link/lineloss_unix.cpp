#include "link/lineloss.h"

#include <QFileInfo>

#include <poll.h>

namespace LineLoss {

Kind of(QSerialPort &port, const QString &device)
{
    // A hung-up terminal answers every poll with POLLHUP; an unplugged adapter is hung up by its
    // driver first, and its device file goes a moment later.
    pollfd line{};
    line.fd = int(port.handle());
    line.events = POLLIN;
    const bool hungUp = line.fd >= 0 && ::poll(&line, 1, 0) > 0
        && (line.revents & (POLLHUP | POLLNVAL)) != 0;
    if (!QFileInfo::exists(device))
        return Kind::Gone;
    return hungUp ? Kind::HungUp : Kind::Failed;
}

} // namespace LineLoss
