#pragma once
#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>

#include "foundation/UniqueHandle.h"

struct SocketTraits {
    using pointer = SOCKET;
    static pointer invalid() noexcept { return INVALID_SOCKET; }
    static void close(pointer socket) noexcept { ::closesocket(socket); }
};
using UniqueSocket = velostra::UniqueHandle<SocketTraits>;

// One reply of the server: its three-digit code and every line of it.
struct SmtpReply {
    int code = 0;
    std::string text;
};

class TlsSession;

// The connection of one mail: a non-blocking TCP socket with a time limit on
// every wait, optionally wrapped in TLS after STARTTLS. Every failure is
// raised as ECSmtp; the socket closes with the object.
class SmtpConnection {
public:
    explicit SmtpConnection(DWORD timeoutMilliseconds);
    ~SmtpConnection();
    SmtpConnection(const SmtpConnection&) = delete;
    SmtpConnection& operator=(const SmtpConnection&) = delete;

    // server: a dotted IPv4 address or a host name.
    void Open(const std::string& server, int port);
    void Write(const std::string& bytes);
    // A whole reply, multi-line ones included, within one time limit.
    SmtpReply ReadReply();
    // The TLS handshake after the server's go-ahead; the certificate must
    // chain to a trusted root and name the server.
    void StartTls(const std::string& serverName);
    bool IsSecure() const { return tls_ != nullptr; }

private:
    class Deadline;
    bool WaitFor(bool write, const Deadline& deadline);
    void SendRaw(const char* data, size_t length);
    // Appends what the socket has to raw_; raises 402 when nothing comes in
    // time, 400 when the server closed.
    void ReceiveRaw(const Deadline& deadline);
    void FillPlain(const Deadline& deadline);
    std::string ReadLine(const Deadline& deadline);

    DWORD timeout_;
    UniqueSocket socket_;
    std::unique_ptr<TlsSession> tls_;
    std::string raw_;    // received, not yet decrypted (TLS) or not yet moved
    std::string plain_;  // received text not yet read as reply lines
};
