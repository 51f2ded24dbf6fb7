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
QString connectTimedOut(const LineName &name, std::chrono::milliseconds bound);
QString connectionLost(const LineName &name, QAbstractSocket::SocketError error, const QString &cause);
// A server that said something and closed the connection before the line was open ("Port
// already in use"): its words, as it sent them.
QString serverRefused(const LineName &name, const QByteArray &words);
// A socket:// line whose server opened with Telnet's negotiation: an RFC 2217 port.
QString telnetOnSocket(const LineName &name);
QString writeFailed(const LineName &name, const QString &cause);

} // namespace NetworkMessages
