#pragma once

#include "settings/settingcatalog.h"

#include <QSerialPort>
#include <QString>

#include <optional>

// What a port truly runs after a change. Drivers may keep an old value and still report success
// (a 16550 asked for more than its clock allows keeps its speed), so the line is read back from
// the system and compared with what was asked.
namespace LineReadBack {

// The line as the system holds it now, or the system's reason when it cannot say.
struct Reading
{
    std::optional<SettingCatalog::Line> settings;
    QString failure;
};
Reading read(QSerialPort &port);

// How a Linux line reads in its termios control and input flags and output speed in bit/s: the
// speed through the kernel's own codes, the rest through the catalog.
SettingCatalog::Line fromTermios(quint32 cflag, quint32 iflag, quint32 speed);

// A setting this port's driver reports as taken but does not run, or that the system could not
// read back; the reason, in words for a sentence, or nothing.
std::optional<QString> driverRefuses(QSerialPort &port, const LineSettings &asked);

// Whether the named driver reports these settings as taken while its chip runs others.
std::optional<QString> quirkOf(const QString &driver, const LineSettings &asked);

} // namespace LineReadBack
