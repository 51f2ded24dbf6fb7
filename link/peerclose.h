#pragma once

#include <QtGlobal>

// Whether the other end of a connected TCP socket has closed it, by a look at the system's socket
// that neither waits nor takes a byte: true only once every byte that the peer sent before its
// close has been read. Each platform's own file answers it.
namespace PeerClose {

bool seen(qintptr descriptor);

} // namespace PeerClose
