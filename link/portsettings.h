#pragma once

#include "link/settingrefusal.h"
#include "settings/linesettings.h"

#include <QSerialPort>
#include <QString>

#include <optional>

// Puts a line's settings on a port and checks what the port truly runs: the one place where
// settings reach a port, whether it is about to open, open, or going back to its old settings.
namespace PortSettings {

// Puts each setting on the port, also after one is refused, since the ones before it took;
// gives the system's words for the first refusal.
std::optional<QString> put(QSerialPort &port, const LineSettings &settings);

// What the port's driver would claim to take but not run.
std::optional<SettingRefusal> driverRefusal(QSerialPort &port, const LineSettings &asked);

// What the line, read back, did not keep of what was asked.
std::optional<SettingRefusal> notTaken(QSerialPort &port, const LineSettings &asked);

} // namespace PortSettings
