#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <thread>

namespace velostra::test {

// A one-request HTTP server on 127.0.0.1 for the usage report: it accepts at
// most one connection within its time limit, keeps the raw request (head and
// body) and answers 200 with no content.
class LoopbackHttpListener {
public:
    explicit LoopbackHttpListener(DWORD timeoutMilliseconds);
    ~LoopbackHttpListener();
    LoopbackHttpListener(const LoopbackHttpListener&) = delete;
    LoopbackHttpListener& operator=(const LoopbackHttpListener&) = delete;

    int GetPort() const { return port_; }
    // Waits for the listener to end (request served or time limit over);
    // the raw request, empty when none came.
    std::string Wait();

private:
    void Serve();

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    DWORD timeout_;
    std::string request_;
    std::thread thread_;
};

}  // namespace velostra::test
