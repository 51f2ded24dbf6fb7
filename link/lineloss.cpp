#include "link/lineloss.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <poll.h>
#else
#include <QSerialPortInfo>
#endif

namespace LineLoss {

Kind of(QSerialPort &port, const QString &device)
{
#ifdef Q_OS_UNIX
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
#else
    Q_UNUSED(port);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName().compare(device, Qt::CaseInsensitive) == 0)
            return Kind::Failed;
    }
    return Kind::Gone;
#endif
}

} // namespace LineLoss
