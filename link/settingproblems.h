#pragma once

#include <QString>

// Why a value given for a port option names no port or no setting, in words for the user. The
// port options panel and the command line refuse the same values with the same sentences.
namespace SettingProblems {

QString notAPort(const QString &value);
QString notASpeed(const QString &value);
// choices: the words that name a parity where the value was given.
QString notAParity(const QString &value, const QString &choices);
QString notDataBits(const QString &value);
QString notStopBits(const QString &value);

} // namespace SettingProblems
