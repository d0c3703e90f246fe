/*
 * Runs a one-shot HTTP listener on loopback. The constructor starts Winsock, opens a listening
 * socket and starts Serve on a thread of its own. Serve waits up to the time limit for one
 * connection, reads until the head and any Content-Length body have arrived, answers 200 and
 * closes both sockets. Wait, which the destructor also calls, joins that thread before it returns
 * request_, so the string is read only after the thread that filled it has ended.
 */
#include "LoopbackHttpListener.h"

#include "LoopbackSocket.h"

#include <ws2tcpip.h>

#include <cstdlib>

namespace velostra::test {

LoopbackHttpListener::LoopbackHttpListener(DWORD timeoutMilliseconds) : timeout_(timeoutMilliseconds) {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
    // port_ is passed in so it is filled before the thread starts, and GetPort can read it from
    // the test's thread.
    listener_ = ListenOnLoopback(1, &port_);
    thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpListener::~LoopbackHttpListener() {
    Wait();
    ::WSACleanup();
}

std::string LoopbackHttpListener::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return request_;
}

void LoopbackHttpListener::Serve() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener_, &readable);
    // Splits the millisecond limit for select: 2500 ms gives 2 s and 500000 µs.
    timeval limit{static_cast<long>(timeout_ / 1000), static_cast<long>((timeout_ % 1000) * 1000)};
    // A result of 1 means a connection is waiting; a time-out or an error goes straight to closing
    // the listener.
    if (::select(0, &readable, nullptr, nullptr, &limit) == 1) {
        SOCKET client = ::accept(listener_, nullptr, nullptr);
        if (client != INVALID_SOCKET) {
            DWORD receiveLimit = timeout_;
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveLimit),
                         sizeof(receiveLimit));
            char buffer[4096];
            // npos keeps the loop reading until the whole head has arrived and the real length is
            // known.
            size_t expected = std::string::npos;
            while (request_.size() < expected) {
                const int received = ::recv(client, buffer, sizeof(buffer), 0);
                // A closed connection, an error or the receive time-out ends reading with whatever
                // has arrived.
                if (received <= 0) {
                    break;
                }
                request_.append(buffer, static_cast<size_t>(received));
                const size_t headEnd = request_.find("\r\n\r\n");
                // The length is fixed once, on the first read that holds the whole head. Example:
                // a head ending at offset 120 with Content-Length: 30 gives 120 + 4 + 30 = 154
                // bytes.
                if (headEnd != std::string::npos && expected == std::string::npos) {
                    size_t contentLength = 0;
                    const size_t field = request_.find("Content-Length:");
                    if (field != std::string::npos && field < headEnd) {
                        // 15 is the length of "Content-Length:"; strtoul skips the space after it.
                        contentLength = std::strtoul(request_.c_str() + field + 15, nullptr, 10);
                    }
                    expected = headEnd + 4 + contentLength;
                }
            }
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(client, answer, sizeof(answer) - 1, 0);
            ::shutdown(client, SD_BOTH);
            ::closesocket(client);
        }
    }
    ::closesocket(listener_);
    listener_ = INVALID_SOCKET;
}

}  // namespace velostra::test
