#include "LoopbackSocket.h"

namespace velostra::test {

SOCKET ListenOnLoopback(int backlog, int* port) {
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    // Port 0 in the zeroed address lets bind choose a free port, which getsockname then reads back
    // into address. If any step fails, the socket is closed and INVALID_SOCKET is returned, with
    // *port unwritten.
    if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener != INVALID_SOCKET) {
            ::closesocket(listener);
        }
        return INVALID_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

UnansweredLoopbackListener::UnansweredLoopbackListener() {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
    // A backlog of 1 so that the eight connects below exceed it.
    listener_ = ListenOnLoopback(1, &port_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port_));
    // Connections nobody accepts, until the backlog takes no more.
    for (int i = 0; i < 8; ++i) {
        SOCKET filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // Non-blocking, so connect returns at once even when the backlog is full. The pause after
        // the loop gives the pending connects time to queue.
        u_long nonBlocking = 1;
        ::ioctlsocket(filler, FIONBIO, &nonBlocking);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // Kept open so their connections keep occupying the backlog until the destructor closes
        // them.
        fillers_.push_back(filler);
    }
    ::Sleep(200);
}

UnansweredLoopbackListener::~UnansweredLoopbackListener() {
    for (SOCKET filler : fillers_) {
        ::closesocket(filler);
    }
    if (listener_ != INVALID_SOCKET) {
        ::closesocket(listener_);
    }
    ::WSACleanup();
}

}  // namespace velostra::test
