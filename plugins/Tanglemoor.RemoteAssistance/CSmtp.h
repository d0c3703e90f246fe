#pragma once
#include <memory>
#include <string>
#include <vector>

// Sends one mail with optional file attachments through an SMTP server. All
// texts are narrow strings in the caller's ANSI code page; nothing is
// converted or encoded. The server's STARTTLS is always taken when offered
// (certificate chain and name checked, no fallback to plain text), and the
// login is sent only over such a connection.

// A failure of the client, by number; Describe gives its fixed English text.
class ECSmtp {
public:
    // The codes raised; any other number describes as "Undefined error id".
    enum Code {
        NoError = 0,
        WinsockStartup = 100,
        WinsockVersion = 101,
        SendFailed = 102,
        ReceiveFailed = 103,
        ConnectFailed = 104,
        UnknownServer = 105,
        InvalidSocket = 106,
        HostNameFailed = 107,
        NonBlockingFailed = 108,
        SelectFailed = 109,
        NoSender = 201,
        NoRecipients = 203,
        NoLogin = 204,
        NoPassword = 205,
        NoRecipientAddress = 206,
        BadCharacter = 207,
        ValueTooLong = 208,
        MailFromRefused = 300,
        EhloRefused = 301,
        AuthLoginRefused = 302,
        DataRefused = 303,
        QuitRefused = 304,
        RecipientRefused = 305,
        MessageRefused = 306,
        StartTlsRefused = 307,
        ConnectionClosed = 400,
        ServerNotReady = 401,
        ServerNotResponding = 402,
        ConnectTimeout = 403,
        FileNotFound = 404,
        MessageTooBig = 405,
        BadLogin = 406,
        UnexpectedResponse = 407,
        OutOfMemory = 408,
        ClockFailed = 409,
        NoSecureLogin = 413,
        SecureConnectionFailed = 414,
    };

    explicit ECSmtp(int code) : code_(code) {}
    virtual ~ECSmtp() = default;

    int GetErrorNum() const { return code_; }
    std::string Describe() const;

private:
    int code_;
};

struct SmtpRecipient {
    std::string Name;
    std::string Mail;
};

class SmtpConnection;

class CSmtp {
public:
    // Starts Winsock 2.2 and reads the local host name for EHLO (ECSmtp
    // 100, 101 or 107 on failure).
    CSmtp();
    virtual ~CSmtp();
    CSmtp(const CSmtp&) = delete;
    CSmtp& operator=(const CSmtp&) = delete;

    // port: 0 in its low 16 bits means the "mail" service's port, else 25.
    void SetServer(const std::string& server, int port);
    void SetUserName(const std::string& name);
    void SetUserPassword(const std::string& password);
    void SetFromAddress(const std::string& address);
    void SetFromName(const std::string& name);
    void SetSubjectText(const std::string& subject);
    void SetMailerName(const std::string& name);
    // 2 high, 4 low, anything else normal.
    void SetPriority(int priority);

    // A missing address raises 206; a missing name is stored empty.
    void AddTo(const char* address, const char* name = nullptr);
    void AddAttachment(const std::string& path);
    void AddBodyLine(const std::string& text);

    // The whole dialogue; returns once the server accepted QUIT, raises
    // ECSmtp otherwise. The connection is closed either way.
    void Send(const std::string& charset);

private:
    struct Attachment {
        std::string fileName;
        std::string data;
    };

    void CheckMessage(const std::string& charset) const;
    std::vector<Attachment> LoadAttachments() const;
    void Converse(SmtpConnection& connection, const std::string& content);
    void Login(SmtpConnection& connection);
    std::string BuildContent(const std::string& charset, const std::vector<Attachment>& attachments) const;
    std::string BuildHeader(const std::string& charset, bool multipart) const;

    std::string localHostName_;
    std::string mailFrom_;
    std::string nameFrom_;
    std::string subject_;
    std::string mailer_;
    std::string login_;
    std::string password_;
    std::string server_;
    int port_ = 0;
    int priority_ = 3;
    std::vector<SmtpRecipient> recipients_;
    std::vector<std::string> attachments_;
    std::vector<std::string> bodyLines_;
};
