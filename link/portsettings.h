#pragma once

#include "link/settingrefusal.h"
#include "settings/linesettings.h"

#include <QSerialPort>
#include <QString>

#include <optional>

// Puts a line's settings on a port and checks what the port truly runs: the one place where
// settings reach a port, whether it is about to open, open, or going back to its old settings.
namespace PortSettings {

// Puts each setting on the port, also after one is refused, since the ones before it took, and
// on an open port the catalog's termios form over them (own()); gives the system's words for the
// first refusal.
std::optional<QString> put(QSerialPort &port, const LineSettings &settings);

// Puts the catalog's termios form over what Qt left on the open line, so that every flag the
// catalog names is the line's settings' own: Qt sets some flags of a setting and leaves others
// as the last program left them (CMSPAR, which turns even parity into space). Gives the
// system's words when the line refuses.
std::optional<QString> own(QSerialPort &port, const LineSettings &settings);

// What the port's driver would claim to take but not run.
std::optional<SettingRefusal> driverRefusal(QSerialPort &port, const LineSettings &asked);

// What the line, read back, did not keep of what was asked.
std::optional<SettingRefusal> notTaken(QSerialPort &port, const LineSettings &asked);

} // namespace PortSettings
