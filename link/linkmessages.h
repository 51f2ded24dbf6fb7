#pragma once

#include "link/lineloss.h"
#include "link/portid.h"
#include "link/portlock.h"
#include "link/settingrefusal.h"

#include <QSerialPort>
#include <QString>

// The Spanish sentences that tell a person what went wrong on the line: what failed, on which
// port and device, why, and what to do next.
namespace LinkMessages {

// A device that this system's users know, for an example in a message: /dev/ttyUSB0 or COM5.
QString deviceExample();

QString openFailed(const PortId &port, QSerialPort::SerialPortError error, const QString &cause);
// A numbered port whose variable is set but empty.
QString noDevice(const PortId &port);
// The port opened, but the adapter refused to raise DTR, which some devices need to talk.
QString dtrRefused(const PortId &port, const QString &cause);
// The program ends, or leaves the port, with bytes that the line did not take in time.
QString unsentAtClose(const PortId &port, qint64 count);
// cause: the system's words, shown only when the line failed rather than hung up or went.
QString lineLost(const PortId &port, LineLoss::Kind loss, const QString &cause);
QString writeFailed(const PortId &port, const QString &cause);
// Another process holds the port: its lock file, or an flock() on the device.
QString portHeld(const PortId &port, const PortLock::Holder &holder);
// A stale lock that the user may not remove (root's, in the sticky /run/lock): who may.
QString staleLockStuck(const PortId &port, const PortLock::StaleLock &lock);
// A stale lock was removed before the port's own was made.
QString staleLockRemoved(const PortId &port, const PortLock::StaleLock &lock);
// The port's lock file could not be made, and why.
QString lockNotMade(const PortId &port, const PortLock::LockProblem &problem);
// The port opened, but its lock file is where no other serial program looks for it.
QString lockElsewhere(const PortId &port, const QString &lockFile);
QString settingRefused(const PortId &port, const QString &setting, const SettingRefusal &refusal);
// A setting chosen for a socket:// line, whose settings are its server's: the one sentence, to
// which the window and the command line each add what happens next.
QString settingFixed(const PortId &port, const QString &setting);
// The system's own words, to be set inside a sentence: Windows ends them with a full stop.
QString systemWords(const QString &cause);
// Text that another program chose (a process's name, a server's words), every character that is
// not shown as itself written as its code ("\x0D"), and a backslash doubled.
QString shownText(const QString &text);
// A port opened, but with other settings than the line's (its driver keeps another speed).
QString openedWithOtherSettings(const PortId &port, const SettingRefusal &refusal);
QString bytesLost(qint64 count, qsizetype capacity);

} // namespace LinkMessages
