/*
 * Implements SmtpConnection as a non-blocking IPv4 TCP socket whose every wait is a select bounded
 * by a Deadline, and whose failures all leave through Fail as ECSmtp. Reading goes ReadReply to
 * ReadLine to FillPlain to ReceiveRaw to WaitFor, through two buffers: raw_ holds bytes as
 * received, and plain_ holds text ready to be split into lines. Writing goes Write to SendRaw.
 * Open must come first. StartTls may follow only while both buffers are empty; once it completes,
 * tls_ makes FillPlain decrypt and Write encrypt through the Schannel context, whose certificate
 * IsTrustedServer has already checked.
 */
#include "plugins/Tanglemoor.RemoteAssistance/SmtpConnection.h"

#include <ws2tcpip.h>
#define SECURITY_WIN32
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>

#include <algorithm>
#include <cctype>

#include "plugins/Tanglemoor.RemoteAssistance/CSmtp.h"

namespace {

// A reply line must fit 10240 bytes with its terminating zero.
constexpr size_t kMaxLineLength = 10239;
// Bounds a reply that never ends with a last line.
constexpr size_t kMaxReplyLines = 1000;
// Size of the stack block that one recv fills.
constexpr size_t kReceiveBlock = 16384;
// Used only when the port given is zero and the "mail" service is not known.
constexpr u_short kDefaultPort = 25;

// Failures are never returned as values: each one unwinds to the caller as ECSmtp with this code.
[[noreturn]] void Fail(int code) {
    throw ECSmtp(code);
}

// Output tokens Schannel allocates for us.
struct ContextBufferTraits {
    using pointer = void*;
    // A null pointer means no buffer was allocated, so nothing is freed.
    static pointer invalid() noexcept { return nullptr; }
    // Frees the tokens that InitializeSecurityContext allocates because of
    // ISC_REQ_ALLOCATE_MEMORY, including on the paths where an exception is thrown.
    static void close(pointer buffer) noexcept { ::FreeContextBuffer(buffer); }
};
using UniqueContextBuffer = velostra::UniqueHandle<ContextBufferTraits>;

// Two passes: the first call only measures and the second fills. Empty input, or a conversion that
// fails, returns 0 and so gives an empty string.
std::wstring Widen(const std::string& text) {
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

using UniqueCertificate = velostra::UniqueHandle<velostra::NullHandleTraits<PCCERT_CONTEXT, &::CertFreeCertificateContext>>;
using UniqueChain =
    velostra::UniqueHandle<velostra::NullHandleTraits<PCCERT_CHAIN_CONTEXT, &::CertFreeCertificateChain>>;

// The server's certificate chains to a trusted root, may serve TLS servers
// and names the server.
bool IsTrustedServer(CtxtHandle* context, std::wstring& serverName) {
    // Owns the server certificate, so each return below frees it.
    UniqueCertificate certificate;
    PCCERT_CONTEXT remote = nullptr;
    if (::QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &remote) != SEC_E_OK || remote == nullptr) {
        return false;
    }
    certificate.reset(remote);
    // Asks for a chain that is valid for server authentication; with a single identifier, OR
    // matching is simply that one usage.
    LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA chainParameters{};
    chainParameters.cbSize = sizeof(chainParameters);
    chainParameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chainParameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainParameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    UniqueChain chain;
    PCCERT_CHAIN_CONTEXT built = nullptr;
    // The chain is built with the default engine, and the remote certificate's own store supplies
    // the certificates that came with it.
    if (!::CertGetCertificateChain(nullptr, certificate.get(), nullptr, certificate.get()->hCertStore,
                                   &chainParameters, 0, nullptr, &built)) {
        return false;
    }
    chain.reset(built);
    // The SSL policy with AUTHTYPE_SERVER also checks that the certificate names serverName.
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof(ssl);
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = serverName.data();
    CERT_CHAIN_POLICY_PARA policyParameters{};
    policyParameters.cbSize = sizeof(policyParameters);
    policyParameters.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof(status);
    // The call returning TRUE only means the policy was evaluated; whether the chain passed is
    // reported in status.dwError.
    return ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policyParameters, &status) &&
           status.dwError == 0;
}

}  // namespace

// The Schannel side of a connection: credentials, the security context and
// the record sizes it encrypts with.
class TlsSession {
public:
    // An empty session; StartTls fills it step by step and sets the have flags as each handle
    // becomes valid.
    TlsSession() = default;
    // Each handle is released only if its flag shows it was obtained, and the context goes before
    // the credentials it was made from.
    ~TlsSession() {
        if (haveContext_) {
            ::DeleteSecurityContext(&context_);
        }
        if (haveCredentials_) {
            ::FreeCredentialsHandle(&credentials_);
        }
    }
    // Copying is deleted because a copy would release the same Schannel handles a second time.
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    CredHandle credentials_{};
    CtxtHandle context_{};
    // Set once AcquireCredentialsHandle has succeeded.
    bool haveCredentials_ = false;
    // Set after the first InitializeSecurityContext call that does not fail, because from then on
    // a context exists that must be deleted.
    bool haveContext_ = false;
    // The header, trailer and largest message size that Write uses to frame each record.
    SecPkgContext_StreamSizes sizes_{};
};

// A fixed end point on the tick counter, so several waits can share one overall time limit.
class SmtpConnection::Deadline {
public:
    explicit Deadline(DWORD milliseconds) : end_(::GetTickCount64() + milliseconds) {}

    // Clamps to zero once the end has passed, which makes select a plain poll. For example, 2500
    // ms left gives {2, 500000}.
    timeval Remaining() const {
        const ULONGLONG now = ::GetTickCount64();
        const ULONGLONG left = now < end_ ? end_ - now : 0;
        return timeval{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
    }

private:
    ULONGLONG end_;
};

// timeout_ is applied per Deadline: once to each reply, handshake or connect, and once to each
// send.
SmtpConnection::SmtpConnection(DWORD timeoutMilliseconds) : timeout_(timeoutMilliseconds) {}

// Defined here, where TlsSession is a complete type, so that the unique_ptr member can destroy it.
SmtpConnection::~SmtpConnection() = default;

void SmtpConnection::Open(const std::string& server, int port) {
    socket_.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!socket_) {
        Fail(ECSmtp::InvalidSocket);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Only the low 16 bits count. A port of 65536, for instance, becomes 0 and falls back to the
    // service lookup.
    if ((port & 0xFFFF) != 0) {
        address.sin_port = ::htons(static_cast<u_short>(port & 0xFFFF));
    } else {
        const servent* service = ::getservbyname("mail", nullptr);
        // getservbyname already returns the port in network byte order, so only the fallback value
        // goes through htons.
        address.sin_port = service != nullptr ? static_cast<u_short>(service->s_port) : ::htons(kDefaultPort);
    }
    // A dotted address is used as it is; anything else is resolved as an IPv4 host name, and an
    // empty name is rejected before any lookup.
    if (::inet_pton(AF_INET, server.c_str(), &address.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (server.empty() || ::getaddrinfo(server.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
            Fail(ECSmtp::UnknownServer);
        }
        // Takes the first address found; the list is freed after the copy.
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    // Non-blocking mode lets every connect, send and recv below be bounded by select.
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket_.get(), FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        Fail(ECSmtp::NonBlockingFailed);
    }
    if (::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        return;
    }
    // WSAEWOULDBLOCK means the connect is still in progress; any other error is final.
    if (::WSAGetLastError() != WSAEWOULDBLOCK) {
        Fail(ECSmtp::ConnectFailed);
    }
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket_.get(), &writable);
    FD_SET(socket_.get(), &failed);
    // The connect gets a time limit of its own, the full timeout_.
    timeval limit = Deadline(timeout_).Remaining();
    const int ready = ::select(0, nullptr, &writable, &failed, &limit);
    if (ready == SOCKET_ERROR) {
        Fail(ECSmtp::SelectFailed);
    }
    // Nothing became ready before the limit ran out.
    if (ready == 0) {
        Fail(ECSmtp::ConnectTimeout);
    }
    // A connection the server refused or could not be reached shows in the
    // failed set: that is the connect failing, not the wait.
    if (FD_ISSET(socket_.get(), &failed) || !FD_ISSET(socket_.get(), &writable)) {
        Fail(ECSmtp::ConnectFailed);
    }
}

// Waits for the socket to become writable or readable. It returns false only when the deadline
// runs out; a select error throws instead.
bool SmtpConnection::WaitFor(bool write, const Deadline& deadline) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket_.get(), &set);
    timeval limit = deadline.Remaining();
    const int ready = ::select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &limit);
    if (ready == SOCKET_ERROR) {
        Fail(ECSmtp::SelectFailed);
    }
    return ready > 0;
}

// Loops until every byte is sent, because send on a non-blocking socket may take only part of the
// data.
void SmtpConnection::SendRaw(const char* data, size_t length) {
    while (length > 0) {
        // The time limit is for progress: each send gets its own.
        if (!WaitFor(true, Deadline(timeout_))) {
            Fail(ECSmtp::ServerNotResponding);
        }
        // A chunk is at most 64 KiB, so the int cast cannot overflow.
        const int chunk = static_cast<int>(length < 65536 ? length : 65536);
        const int sent = ::send(socket_.get(), data, chunk, 0);
        if (sent == SOCKET_ERROR) {
            const int error = ::WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                // The send buffer filled up between select and send; wait again.
                continue;
            }
            Fail(error == WSAECONNRESET || error == WSAECONNABORTED ? ECSmtp::ConnectionClosed : ECSmtp::SendFailed);
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
}

// Returns after the first recv that gets data, having appended at most kReceiveBlock bytes.
// Callers loop until they have what they need, and all their waits share the deadline.
void SmtpConnection::ReceiveRaw(const Deadline& deadline) {
    for (;;) {
        if (!WaitFor(false, deadline)) {
            Fail(ECSmtp::ServerNotResponding);
        }
        char block[kReceiveBlock];
        const int received = ::recv(socket_.get(), block, sizeof(block), 0);
        if (received > 0) {
            raw_.append(block, static_cast<size_t>(received));
            return;
        }
        // A zero return is the server closing the connection.
        if (received == 0) {
            Fail(ECSmtp::ConnectionClosed);
        }
        const int error = ::WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            continue;
        }
        Fail(error == WSAECONNRESET || error == WSAECONNABORTED ? ECSmtp::ConnectionClosed : ECSmtp::ReceiveFailed);
    }
}

// Adds at least one byte to plain_ or throws. Without TLS, received bytes are moved across
// unchanged.
void SmtpConnection::FillPlain(const Deadline& deadline) {
    if (!tls_) {
        ReceiveRaw(deadline);
        plain_ += raw_;
        raw_.clear();
        return;
    }
    for (;;) {
        if (!raw_.empty()) {
            // DecryptMessage decrypts raw_ in place and rewrites these four buffers to mark the
            // plaintext and any extra bytes that belong to the next record.
            SecBuffer buffers[4] = {{static_cast<ULONG>(raw_.size()), SECBUFFER_DATA, raw_.data()},
                                    {0, SECBUFFER_EMPTY, nullptr},
                                    {0, SECBUFFER_EMPTY, nullptr},
                                    {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
            const SECURITY_STATUS status = ::DecryptMessage(&tls_->context_, &description, 0, nullptr);
            if (status == SEC_E_OK) {
                const size_t before = plain_.size();
                std::string extra;
                for (const SecBuffer& buffer : buffers) {
                    if (buffer.BufferType == SECBUFFER_DATA) {
                        plain_.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
                    } else if (buffer.BufferType == SECBUFFER_EXTRA) {
                        // Copied before raw_ is reassigned, because pvBuffer points into raw_.
                        extra.assign(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
                    }
                }
                raw_ = extra;
                // A record that yields no plaintext sends the loop back to decrypt whatever
                // remains, or to receive more if nothing remains.
                if (plain_.size() != before) {
                    return;
                }
                continue;
            }
            // The server ended the TLS session.
            if (status == SEC_I_CONTEXT_EXPIRED) {
                Fail(ECSmtp::ConnectionClosed);
            }
            // An incomplete record falls through to ReceiveRaw, and decryption is then retried on
            // the longer raw_.
            if (status != SEC_E_INCOMPLETE_MESSAGE) {
                Fail(ECSmtp::SecureConnectionFailed);
            }
        }
        ReceiveRaw(deadline);
    }
}

// Empty input sends nothing. With TLS, the bytes are cut into records of at most cbMaximumMessage
// bytes: 40000 bytes with a maximum of 16384 go out as 16384, 16384 and 7232.
void SmtpConnection::Write(const std::string& bytes) {
    if (!tls_) {
        SendRaw(bytes.data(), bytes.size());
        return;
    }
    const SecPkgContext_StreamSizes& sizes = tls_->sizes_;
    for (size_t offset = 0; offset < bytes.size();) {
        const size_t length = std::min<size_t>(bytes.size() - offset, sizes.cbMaximumMessage);
        // The data sits between room for the header and room for the trailer, and EncryptMessage
        // fills both in place.
        std::string record(sizes.cbHeader + length + sizes.cbTrailer, '\0');
        record.replace(sizes.cbHeader, length, bytes, offset, length);
        SecBuffer buffers[4] = {{sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                                {static_cast<ULONG>(length), SECBUFFER_DATA, record.data() + sizes.cbHeader},
                                {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes.cbHeader + length},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        if (::EncryptMessage(&tls_->context_, 0, &description, 0) != SEC_E_OK) {
            Fail(ECSmtp::SecureConnectionFailed);
        }
        // Sends the sizes that EncryptMessage reported, which may be smaller than the room
        // reserved, rather than the whole record string.
        SendRaw(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
        offset += length;
    }
}

// Returns one line including its line feed, and a carriage return if one comes before it.
std::string SmtpConnection::ReadLine(const Deadline& deadline) {
    for (;;) {
        const size_t end = plain_.find('\n');
        if (end != std::string::npos) {
            // The line is measured with its line feed. Anything over kMaxLineLength is refused,
            // and so is a buffer that reaches that length without a line feed, before each refill.
            if (end + 1 > kMaxLineLength) {
                Fail(ECSmtp::OutOfMemory);
            }
            std::string line = plain_.substr(0, end + 1);
            plain_.erase(0, end + 1);
            return line;
        }
        if (plain_.size() >= kMaxLineLength) {
            Fail(ECSmtp::OutOfMemory);
        }
        FillPlain(deadline);
    }
}

SmtpReply SmtpConnection::ReadReply() {
    // A single deadline covers every line of the reply.
    const Deadline deadline(timeout_);
    SmtpReply reply;
    for (size_t count = 0;; ++count) {
        // count is the number of lines already read, so a reply may have at most 1000 lines.
        if (count == kMaxReplyLines) {
            Fail(ECSmtp::OutOfMemory);
        }
        const std::string line = ReadLine(deadline);
        const auto digit = [&](size_t i) { return line.size() > i && std::isdigit(static_cast<unsigned char>(line[i])); };
        if (!digit(0) || !digit(1) || !digit(2)) {
            Fail(ECSmtp::UnexpectedResponse);
        }
        // "250-SIZE", for example, gives 250.
        const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        // A bare "250" line has no fourth character and counts as ending with a line feed, so it
        // is a last line.
        const char separator = line.size() > 3 ? line[3] : '\n';
        if (separator != ' ' && separator != '-' && separator != '\r' && separator != '\n') {
            Fail(ECSmtp::UnexpectedResponse);
        }
        // Every continuation line must repeat the code of the first line.
        if (count > 0 && code != reply.code) {
            Fail(ECSmtp::UnexpectedResponse);
        }
        reply.code = code;
        reply.text += line;
        // Only '-' announces another line; each line is kept in text with its line ending.
        if (separator != '-') {
            return reply;
        }
    }
}

void SmtpConnection::StartTls(const std::string& serverName) {
    // Anything the server sent after its go-ahead arrived unprotected and
    // would be read as if it came through TLS.
    if (!plain_.empty() || !raw_.empty()) {
        Fail(ECSmtp::SecureConnectionFailed);
    }
    // The session is built locally and installed only after the handshake and the checks succeed.
    // On any failure it is destroyed and tls_ stays empty.
    auto tls = std::make_unique<TlsSession>();
    SCHANNEL_CRED credentials{};
    credentials.dwVersion = SCHANNEL_CRED_VERSION;
    // The certificate is checked here once the handshake is done (not every
    // Schannel checks it by itself), before anything is sent through it.
    credentials.dwFlags = SCH_CRED_NO_DEFAULT_CREDS | SCH_CRED_MANUAL_CRED_VALIDATION;
    // A writable copy is needed because AcquireCredentialsHandleW takes a non-const package name.
    wchar_t package[] = UNISP_NAME_W;
    if (::AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &credentials, nullptr, nullptr,
                                    &tls->credentials_, nullptr) != SEC_E_OK) {
        Fail(ECSmtp::SecureConnectionFailed);
    }
    tls->haveCredentials_ = true;

    // The server name is used both as the handshake target and for the certificate name check.
    std::wstring target = Widen(serverName);
    // The whole handshake shares one time limit.
    const Deadline deadline(timeout_);
    const ULONG flags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                        ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
    // The first call has no context and no input. Later calls pass the context together with the
    // bytes received so far in raw_.
    for (bool first = true;; first = false) {
        // The second buffer is left empty so that Schannel can report, as SECBUFFER_EXTRA, bytes
        // that lie beyond the message it consumed.
        SecBuffer input[2] = {{static_cast<ULONG>(raw_.size()), SECBUFFER_TOKEN, raw_.data()},
                              {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inputDescription{SECBUFFER_VERSION, 2, input};
        SecBuffer output{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc outputDescription{SECBUFFER_VERSION, 1, &output};
        ULONG attributes = 0;
        const SECURITY_STATUS status = ::InitializeSecurityContextW(
            &tls->credentials_, first ? nullptr : &tls->context_, target.data(), flags, 0, 0,
            first ? nullptr : &inputDescription, 0, &tls->context_, &outputDescription, &attributes, nullptr);
        // Owns the output token so that it is freed on every iteration, including when SendRaw or
        // Fail throws.
        UniqueContextBuffer token(output.pvBuffer);
        if (first && !FAILED(status)) {
            tls->haveContext_ = true;
        }
        // More bytes are appended to raw_ and the same call is repeated with the longer input.
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            ReceiveRaw(deadline);
            continue;
        }
        // The token is sent before the status is checked, because with ISC_REQ_EXTENDED_ERROR a
        // failing call may still produce a message for the server.
        if (output.cbBuffer != 0 && output.pvBuffer != nullptr) {
            SendRaw(static_cast<const char*>(output.pvBuffer), output.cbBuffer);
        }
        if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
            Fail(ECSmtp::SecureConnectionFailed);
        }
        // The extra bytes are the tail of raw_, so the consumed prefix is dropped. From 300 bytes
        // with 50 extra, the first 250 go.
        if (!first && input[1].BufferType == SECBUFFER_EXTRA) {
            raw_.erase(0, raw_.size() - input[1].cbBuffer);
        } else {
            raw_.clear();
        }
        // Any bytes left in raw_ after success are already protected records, which FillPlain
        // decrypts later.
        if (status == SEC_E_OK) {
            break;
        }
        // Extra bytes still in raw_ are fed to the next call without waiting for more from the
        // server.
        if (raw_.empty()) {
            ReceiveRaw(deadline);
        }
    }
    // Write needs the stream sizes. The certificate is checked before tls_ is set, so nothing is
    // encrypted to a server that fails the check.
    if (::QueryContextAttributesW(&tls->context_, SECPKG_ATTR_STREAM_SIZES, &tls->sizes_) != SEC_E_OK ||
        !IsTrustedServer(&tls->context_, target)) {
        Fail(ECSmtp::SecureConnectionFailed);
    }
    tls_ = std::move(tls);
}
