#include "link/peerclose.h"

#include <winsock2.h>

namespace PeerClose {

bool seen(qintptr descriptor)
{
    // Qt keeps its sockets non-blocking: a peek of one byte returns 0 after the peer's close, and
    // fails with WSAECONNRESET after its reset (a close with bytes of ours left unread), while a
    // connection that stands gives a byte or WSAEWOULDBLOCK.
    char byte = 0;
    const int peeked = ::recv(SOCKET(descriptor), &byte, 1, MSG_PEEK);
    if (peeked != SOCKET_ERROR)
        return peeked == 0;
    const int error = WSAGetLastError();
    return error == WSAECONNRESET || error == WSAECONNABORTED;
}

} // namespace PeerClose
