/*
 * Tells a pulled adapter from a failed read by the system's port list; HungUp is never given here.
 */
#include "link/lineloss.h"

#include <QSerialPortInfo>

namespace LineLoss {

Kind of(QSerialPort &port, const QString &device)
{
    Q_UNUSED(port);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName().compare(device, Qt::CaseInsensitive) == 0)
            return Kind::Failed;
    }
    return Kind::Gone;
}

} // namespace LineLoss
