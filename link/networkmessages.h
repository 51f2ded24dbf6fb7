#pragma once

#include "link/linename.h"

#include <QAbstractSocket>
#include <QString>

#include <chrono>

// The Spanish sentences about the connection of a line across the network, in the words of the
// port's own messages: what failed, on which line, why, and what to do next. What the server
// answered about the serial line is ComPortMessages'.
namespace NetworkMessages {

QString connectFailed(const LineName &name, QAbstractSocket::SocketError error, const QString &cause);
// The server closed the connection before the line was open, after these words of its own
// (ser2net's "Device open failure: ..." when the device behind it cannot be opened), or none.
QString closedAtOpening(const LineName &name, const QByteArray &said);
// A socket:// line whose server opened with Telnet's negotiation: an rfc2217:// port, likely.
QString telnetOnSocket(const LineName &name);
QString connectTimedOut(const LineName &name, std::chrono::milliseconds bound);
QString connectionLost(const LineName &name, QAbstractSocket::SocketError error, const QString &cause);
QString writeFailed(const LineName &name, const QString &cause);

} // namespace NetworkMessages
