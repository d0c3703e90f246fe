#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace velostra::test {

// A scripted one-connection SMTP server on 127.0.0.1. It sends the first
// reply on accepting, then one reply for each line the client sends; after a
// reply that starts with 354 the message up to its ending "\r\n.\r\n" counts
// as one line. When the replies run out it closes the connection (close) or
// stays silent until the client leaves. Everything received is kept, one
// entry per line or message.
class LoopbackSmtpServer {
public:
    explicit LoopbackSmtpServer(std::vector<std::string> replies, bool closeAtEnd = false);
    ~LoopbackSmtpServer();
    LoopbackSmtpServer(const LoopbackSmtpServer&) = delete;
    LoopbackSmtpServer& operator=(const LoopbackSmtpServer&) = delete;

    int GetPort() const { return port_; }
    // Waits for the connection to end; what the client sent.
    std::vector<std::string> Wait();

private:
    void Serve();

    std::vector<std::string> replies_;
    bool closeAtEnd_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::vector<std::string> received_;
    std::thread thread_;
};

// The three replies of a login accepted after the password.
std::vector<std::string> LoginAccepted();

}  // namespace velostra::test
