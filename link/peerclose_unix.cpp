#include "link/peerclose.h"

#include <cerrno>

#include <sys/socket.h>

namespace PeerClose {

bool seen(qintptr descriptor)
{
    // A peek of one byte returns 0 after the peer's close, and fails with ECONNRESET after its
    // reset (a close with bytes of ours left unread), while a connection that stands gives a byte
    // or EAGAIN.
    char byte = 0;
    const ssize_t peeked = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked == 0 || (peeked < 0 && errno == ECONNRESET);
}

} // namespace PeerClose
