#pragma once
#include <winsock2.h>
#include <windows.h>

#include <vector>

namespace velostra::test {

// A TCP socket listening on 127.0.0.1 at a port the system picks (written
// to port); INVALID_SOCKET when Winsock refuses. The caller has started
// Winsock and closes the socket.
SOCKET ListenOnLoopback(int backlog, int* port);

// A listener on 127.0.0.1 that takes no connection: it never accepts and its
// backlog is full, so a connect to its port gets no answer at all and runs
// into the caller's own time limit. Starts and ends Winsock for itself.
class UnansweredLoopbackListener {
public:
    UnansweredLoopbackListener();
    ~UnansweredLoopbackListener();
    UnansweredLoopbackListener(const UnansweredLoopbackListener&) = delete;
    UnansweredLoopbackListener& operator=(const UnansweredLoopbackListener&) = delete;

    int GetPort() const { return port_; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    std::vector<SOCKET> fillers_;
    int port_ = 0;
};

}  // namespace velostra::test
