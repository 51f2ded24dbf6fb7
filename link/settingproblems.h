#pragma once

#include <QString>

// Why a value given for the port option names no port, in words for the user. The port options
// panel and the command line refuse the same values with the same sentences; the settings'
// own are in the setting catalog.
namespace SettingProblems {

QString notAPort(const QString &value);

} // namespace SettingProblems
