#pragma once

#include <QSerialPort>

// How a line that raised a read error was lost. After a hang-up Qt reports whatever errno last held
// ("Resource temporarily unavailable", "No such file or directory"), so the port is asked itself.
namespace LineLoss {

enum class Kind {
    // The device is no longer on the system: the adapter was pulled out.
    Gone,
    // The other end hung up: the device closed the line, or the adapter is going away.
    HungUp,
    // The system failed to read; its own words describe the fault.
    Failed,
};

// device: the port's system name, as it was opened.
Kind of(QSerialPort &port, const QString &device);

} // namespace LineLoss
