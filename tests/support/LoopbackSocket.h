#pragma once
#include <winsock2.h>
#include <windows.h>

namespace velostra::test {

// A TCP socket listening on 127.0.0.1 at a port the system picks (written
// to port); INVALID_SOCKET when Winsock refuses. The caller has started
// Winsock and closes the socket.
SOCKET ListenOnLoopback(int backlog, int* port);

}  // namespace velostra::test
