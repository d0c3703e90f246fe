/*
 * Builds and sends one mail over SMTP for CSmtp. Setters only store values. Send first checks
 * every value against line and length limits, then reads all attachments and builds the whole DATA
 * text in memory, and only then opens an SmtpConnection and runs the dialogue in Converse.
 * Converse takes STARTTLS when offered, logs in through Login over a secure connection only, and
 * checks each reply code, raising ECSmtp with a Code value at the first unexpected one. Each CSmtp
 * holds its own Winsock start, which its destructor releases.
 */
#include "plugins/Tanglemoor.RemoteAssistance/CSmtp.h"

#include "plugins/Tanglemoor.RemoteAssistance/SmtpConnection.h"

#include <cstdio>
#include <ctime>

#include "plugins/Tanglemoor.RemoteAssistance/Base64.h"

namespace {

// Passed to each SmtpConnection as its timeout.
constexpr DWORD kTimeoutMilliseconds = 10000;
// Separates the parts of a multipart message: BuildHeader opens the first part with it, and
// BuildContent uses it for each attachment part and the closing line.
constexpr char kBoundary[] = "__MESSAGE__ID__54yg6f6h6y456345";
// Attachment data per base64 line: 54 bytes give 72 characters.
constexpr size_t kAttachmentLineBytes = 54;
// Limit on the raw bytes of all attachments together, checked in LoadAttachments.
constexpr unsigned long long kMaxMessageSize = 5242880;
// A value must leave its header line or command within the 998 characters a
// mail line may have; a body line is such a line itself.
constexpr size_t kMaxValueLength = 900;
// The longest body line, counting the period dot-stuffing may add but not the CRLF.
constexpr size_t kMaxLineLength = 998;
// Further 334 replies accepted after the password before giving up.
constexpr int kMaxPasswordContinuations = 5;

// English names independent of the locale, as the Date header needs; DateLine indexes them modulo
// their count.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

struct Description {
    int code;
    const char* text;
};

// Searched in order by Describe; code 0 has an empty text.
const Description kDescriptions[] = {
    {0, ""},
    {100, "Unable to initialise winsock2"},
    {101, "Wrong version of the winsock2"},
    {102, "Function send() failed"},
    {103, "Function recv() failed"},
    {104, "Function connect failed"},
    {105, "Unable to determine remote server"},
    {106, "Invalid winsock2 socket"},
    {107, "Function hostname() failed"},
    {108, "Function ioctlsocket() failed"},
    {110, "Improper IPv4 address"},
    {200, "Undefined message header"},
    {201, "Undefined mail sender"},
    {202, "Undefined message subject"},
    {203, "Undefined at least one reciepent"},
    {204, "Undefined user login"},
    {205, "Undefined user password"},
    {206, "Undefined recipent mail"},
    {207, "Line break or NUL in a message value"},
    {208, "Message value too long"},
    {300, "Server returned error after sending MAIL FROM"},
    {301, "Server returned error after sending EHLO"},
    {302, "Server returned error after sending AUTH LOGIN"},
    {303, "Server returned error after sending DATA"},
    {304, "Server returned error after sending QUIT"},
    {305, "Server returned error after sending RCPT TO"},
    {306, "Error in message body"},
    {307, "Server returned error after sending STARTTLS"},
    {400, "Server has closed the connection"},
    {401, "Server is not ready"},
    {402, "Server not responding"},
    {404, "File not exist"},
    {405, "Message is too big"},
    {406, "Bad login or password"},
    {407, "Undefined xyz SMTP response"},
    {408, "Lack of memory"},
    {409, "time() error"},
    {410, "RecvBuf is empty"},
    {411, "SendBuf is empty"},
    {412, "Specified line number is out of message size"},
    {413, "Server offers no secure connection for the login"},
    {414, "Secure connection to the server failed"},
};

// A value that goes into a command or a header line as it is.
void CheckValue(const std::string& value) {
    // The three-character length keeps the NUL in the set; built from the literal alone, the
    // string would stop before it.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        throw ECSmtp(ECSmtp::BadCharacter);
    }
    if (value.size() > kMaxValueLength) {
        throw ECSmtp(ECSmtp::ValueTooLong);
    }
}

// A display name as an RFC 5322 quoted string.
std::string Quoted(const std::string& name) {
    // Example: a"b\c becomes "a\"b\\c".
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string Mailbox(const std::string& name, const std::string& address) {
    // Example: name Ann and address a@x give "Ann" <a@x>; an empty name gives just <a@x>.
    return (name.empty() ? std::string() : Quoted(name) + " ") + "<" + address + ">";
}

// "Date: Sun, 13 Dec 2026 23:20:07 +0100": local time with its offset.
std::string DateLine() {
    const __time64_t now = _time64(nullptr);
    tm local{};
    if (now <= 0 || _localtime64_s(&local, &now) != 0) {
        throw ECSmtp(ECSmtp::ClockFailed);
    }
    tm copy = local;
    // _mkgmtime64 reads the local fields as if they were UTC, so the difference from now is the
    // local offset in seconds, here turned into minutes. One hour east of UTC the fields run 3600
    // s ahead, offset is 60 and the line ends +0100; at 5:30 west, offset is -330, giving -0530.
    const long long offset = (_mkgmtime64(&copy) - now) / 60;
    const long long magnitude = offset < 0 ? -offset : offset;
    char line[96];
    std::snprintf(line, sizeof(line), "Date: %s, %d %s %04d %02d:%02d:%02d %c%02d%02d\r\n", kWeekdays[local.tm_wday % 7],
                  local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', static_cast<int>(magnitude / 60),
                  static_cast<int>(magnitude % 60));
    return line;
}

// Sends one command and waits for its reply; Converse also uses it for the whole message text
// after DATA.
SmtpReply Command(SmtpConnection& connection, const std::string& line) {
    connection.Write(line);
    return connection.ReadReply();
}

// Any code other than the single one wanted raises the given failure.
void Expect(const SmtpReply& reply, int wanted, int failure) {
    if (reply.code != wanted) {
        throw ECSmtp(failure);
    }
}

// The extensions of an EHLO reply: is keyword one of them?
bool Offers(const SmtpReply& ehlo, const std::string& keyword) {
    // Each reply line is read past its first four characters, the code and separator as in
    // "250-STARTTLS". The next characters must equal the keyword, ignoring case, and be followed
    // by a space, CR or LF, so "250-STARTTLSX" does not count.
    size_t start = 0;
    while (start < ehlo.text.size()) {
        size_t end = ehlo.text.find('\n', start);
        if (end == std::string::npos) {
            end = ehlo.text.size();
        }
        if (end - start >= 4 + keyword.size()) {
            const std::string word = ehlo.text.substr(start + 4, keyword.size());
            const char after = ehlo.text[start + 4 + keyword.size()];
            if (_stricmp(word.c_str(), keyword.c_str()) == 0 && (after == ' ' || after == '\r' || after == '\n')) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

std::string FileName(const std::string& path) {
    // Only backslashes separate folders; a path without one is its own file name.
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ECSmtp::Describe() const {
    // The first entry with a matching code gives the text.
    for (const Description& description : kDescriptions) {
        if (description.code == code_) {
            return description.text;
        }
    }
    return "Undefined error id";
}

CSmtp::CSmtp() {
    WSADATA data{};
    // A failed start needs no cleanup, since nothing was started.
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        throw ECSmtp(ECSmtp::WinsockStartup);
    }
    // From here on the constructor calls WSACleanup itself before throwing, because a throwing
    // constructor never runs the destructor that would balance the start.
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
        ::WSACleanup();
        throw ECSmtp(ECSmtp::WinsockVersion);
    }
    // The name goes into EHLO; CheckMessage later refuses it if it holds a line break or is too
    // long.
    char name[256] = "";
    if (::gethostname(name, sizeof(name)) == SOCKET_ERROR) {
        ::WSACleanup();
        throw ECSmtp(ECSmtp::HostNameFailed);
    }
    localHostName_ = name;
}

CSmtp::~CSmtp() {
    ::WSACleanup();
}

// Setters only store; their values are checked when Send runs.
void CSmtp::SetServer(const std::string& server, int port) {
    server_ = server;
    port_ = port;
}

void CSmtp::SetUserName(const std::string& name) {
    login_ = name;
}

void CSmtp::SetUserPassword(const std::string& password) {
    password_ = password;
}

void CSmtp::SetFromAddress(const std::string& address) {
    mailFrom_ = address;
}

void CSmtp::SetFromName(const std::string& name) {
    nameFrom_ = name;
}

void CSmtp::SetSubjectText(const std::string& subject) {
    subject_ = subject;
}

void CSmtp::SetMailerName(const std::string& name) {
    mailer_ = name;
}

void CSmtp::SetPriority(int priority) {
    priority_ = priority;
}

void CSmtp::AddTo(const char* address, const char* name) {
    // A null or empty address is refused at once, unlike the other values, which wait for Send.
    if (address == nullptr || *address == '\0') {
        throw ECSmtp(ECSmtp::NoRecipientAddress);
    }
    recipients_.push_back(SmtpRecipient{name != nullptr ? name : "", address});
}

void CSmtp::AddAttachment(const std::string& path) {
    attachments_.push_back(path);
}

void CSmtp::AddBodyLine(const std::string& text) {
    bodyLines_.push_back(text);
}

void CSmtp::Send(const std::string& charset) {
    // Checks and file reads come before the connection opens, so a bad value or missing file never
    // reaches the server.
    CheckMessage(charset);
    const std::vector<Attachment> attachments = LoadAttachments();
    const std::string content = BuildContent(charset, attachments);
    SmtpConnection connection(kTimeoutMilliseconds);
    connection.Open(server_, port_);
    Converse(connection, content);
}

// Everything that can be refused is refused before the server is contacted.
void CSmtp::CheckMessage(const std::string& charset) const {
    if (mailFrom_.empty()) {
        throw ECSmtp(ECSmtp::NoSender);
    }
    if (recipients_.empty()) {
        throw ECSmtp(ECSmtp::NoRecipients);
    }
    // No account sends without a login; half of one is a mistake.
    if (login_.empty() && !password_.empty()) {
        throw ECSmtp(ECSmtp::NoLogin);
    }
    if (!login_.empty() && password_.empty()) {
        throw ECSmtp(ECSmtp::NoPassword);
    }
    // The local host name is checked because it goes into EHLO, and the charset because it goes
    // into a header line.
    for (const std::string* value : {&server_, &localHostName_, &mailFrom_, &nameFrom_, &subject_, &mailer_, &charset}) {
        CheckValue(*value);
    }
    for (const SmtpRecipient& recipient : recipients_) {
        CheckValue(recipient.Mail);
        CheckValue(recipient.Name);
    }
    for (const std::string& path : attachments_) {
        // Only the file name goes into the headers, so only it is checked.
        CheckValue(FileName(path));
    }
    // The login goes out base64-encoded: any byte may be in it, only its
    // length is bounded.
    if (login_.size() > kMaxValueLength || password_.size() > kMaxValueLength) {
        throw ECSmtp(ECSmtp::ValueTooLong);
    }
    for (const std::string& line : bodyLines_) {
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            throw ECSmtp(ECSmtp::BadCharacter);
        }
        // The added one leaves room for the period BuildContent puts before a line starting with
        // one: 997 characters pass, 998 are refused.
        if (line.size() + 1 > kMaxLineLength) {
            throw ECSmtp(ECSmtp::ValueTooLong);
        }
    }
}

std::vector<CSmtp::Attachment> CSmtp::LoadAttachments() const {
    std::vector<Attachment> loaded;
    // The total runs across all attachments, not per file.
    unsigned long long total = 0;
    for (const std::string& path : attachments_) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            throw ECSmtp(ECSmtp::FileNotFound);
        }
        Attachment attachment{FileName(path), std::string()};
        char block[16384];
        size_t read = 0;
        while ((read = std::fread(block, 1, sizeof(block), file)) > 0) {
            total += read;
            // Sizes are counted in whole KiB.
            if ((total & ~1023ULL) > kMaxMessageSize) {
                // The file is closed before throwing, since nothing else closes it.
                std::fclose(file);
                throw ECSmtp(ECSmtp::MessageTooBig);
            }
            attachment.data.append(block, read);
        }
        std::fclose(file);
        loaded.push_back(std::move(attachment));
    }
    return loaded;
}

std::string CSmtp::BuildHeader(const std::string& charset, bool multipart) const {
    std::string header = DateLine();
    header += "From: " + Mailbox(nameFrom_, mailFrom_) + "\r\n";
    if (!mailer_.empty()) {
        header += "X-Mailer: " + mailer_ + "\r\n";
    }
    // Only 2 and 4 have their own header text; every other value, including the default 3, is
    // written as Normal.
    header += priority_ == 2 ? "X-Priority: 2 (High)\r\n"
              : priority_ == 4 ? "X-Priority: 4 (Low)\r\n"
                               : "X-Priority: 3 (Normal)\r\n";
    header += "To: ";
    for (size_t i = 0; i < recipients_.size(); ++i) {
        header += (i == 0 ? "" : ", ") + Mailbox(recipients_[i].Name, recipients_[i].Mail);
    }
    header += "\r\n";
    // An empty subject still gives a Subject line, holding two spaces.
    header += subject_.empty() ? "Subject:  \r\n" : "Subject: " + subject_ + "\r\n";
    header += "MIME-Version: 1.0\r\n";
    // In a multipart message the header ends with the first boundary, so the text/plain headers
    // that follow belong to the first part; otherwise they describe the whole message.
    if (multipart) {
        header += std::string("Content-Type: multipart/mixed; boundary=\"") + kBoundary + "\"\r\n\r\n";
        header += std::string("--") + kBoundary + "\r\n";
    }
    header += "Content-type: text/plain; charset=" + charset + "\r\n";
    header += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    return header;
}

std::string CSmtp::BuildContent(const std::string& charset, const std::vector<Attachment>& attachments) const {
    std::string content = BuildHeader(charset, !attachments.empty());
    for (const std::string& line : bodyLines_) {
        // A line that starts with a period gets a second one, so no body
        // line can end the message early.
        content += (!line.empty() && line[0] == '.' ? "." : "") + line + "\r\n";
    }
    // An empty body still gets one line holding a space, so the text part is never empty.
    if (bodyLines_.empty()) {
        content += " \r\n";
    }
    for (const Attachment& attachment : attachments) {
        content += std::string("--") + kBoundary + "\r\n";
        content += "Content-Type: application/x-msdownload; name=" + Quoted(attachment.fileName) + "\r\n";
        content += "Content-Transfer-Encoding: base64\r\n";
        content += "Content-Disposition: attachment; filename=" + Quoted(attachment.fileName) + "\r\n\r\n";
        const auto* bytes = reinterpret_cast<const unsigned char*>(attachment.data.data());
        // Each line takes up to kAttachmentLineBytes raw bytes: a 120-byte file gives 54, 54 and
        // 12 bytes, encoded as 72, 72 and 16 characters. Base64 lines never start with a period,
        // so they need no doubling.
        for (size_t offset = 0; offset < attachment.data.size(); offset += kAttachmentLineBytes) {
            const size_t length = std::min(kAttachmentLineBytes, attachment.data.size() - offset);
            content += Base64Encode(bytes + offset, length) + "\r\n";
        }
    }
    // The closing boundary is written only when the header declared a multipart message.
    if (!attachments.empty()) {
        content += std::string("\r\n--") + kBoundary + "--\r\n";
    }
    // A line holding only a period ends DATA; the CRLF before it ends the last line of text.
    content += "\r\n.\r\n";
    return content;
}

void CSmtp::Converse(SmtpConnection& connection, const std::string& content) {
    // The server's greeting must be 220 before anything is sent.
    Expect(connection.ReadReply(), 220, ECSmtp::ServerNotReady);
    const std::string ehlo = "EHLO " + localHostName_ + "\r\n";
    SmtpReply capabilities = Command(connection, ehlo);
    Expect(capabilities, 250, ECSmtp::EhloRefused);
    // Offered TLS is always taken; a failed handshake ends the mail rather
    // than going on in plain text.
    if (Offers(capabilities, "STARTTLS")) {
        Expect(Command(connection, "STARTTLS\r\n"), 220, ECSmtp::StartTlsRefused);
        connection.StartTls(server_);
        // EHLO is repeated after the handshake, and its capabilities replace the ones received in
        // plain text.
        capabilities = Command(connection, ehlo);
        Expect(capabilities, 250, ECSmtp::EhloRefused);
    }
    Login(connection);
    Expect(Command(connection, "MAIL FROM:<" + mailFrom_ + ">\r\n"), 250, ECSmtp::MailFromRefused);
    for (const SmtpRecipient& recipient : recipients_) {
        // 251 is accepted as well as 250; one refused recipient fails the whole mail.
        const int code = Command(connection, "RCPT TO:<" + recipient.Mail + ">\r\n").code;
        if (code != 250 && code != 251) {
            throw ECSmtp(ECSmtp::RecipientRefused);
        }
    }
    Expect(Command(connection, "DATA\r\n"), 354, ECSmtp::DataRefused);
    // The whole message goes out in one write and must be answered 250.
    Expect(Command(connection, content), 250, ECSmtp::MessageRefused);
    // Even after the message was accepted, a QUIT answered with anything but 221 raises
    // QuitRefused, so Send reports failure.
    Expect(Command(connection, "QUIT\r\n"), 221, ECSmtp::QuitRefused);
}

void CSmtp::Login(SmtpConnection& connection) {
    // Without a login no AUTH command is sent.
    if (login_.empty()) {
        return;
    }
    // The login is refused locally without a secure connection, so credentials never go out in
    // plain text; a server that offers no STARTTLS fails here.
    if (!connection.IsSecure()) {
        throw ECSmtp(ECSmtp::NoSecureLogin);
    }
    // The server answers 334 to ask for the user name, then 334 again for the password; both go
    // out base64-encoded.
    Expect(Command(connection, "AUTH LOGIN\r\n"), 334, ECSmtp::AuthLoginRefused);
    Expect(Command(connection, Base64Encode(login_) + "\r\n"), 334, ECSmtp::UnexpectedResponse);
    SmtpReply reply = Command(connection, Base64Encode(password_) + "\r\n");
    // Further 334 replies after the password are read without sending anything, at most
    // kMaxPasswordContinuations times, and the last reply read decides.
    for (int i = 0; reply.code == 334 && i < kMaxPasswordContinuations; ++i) {
        reply = connection.ReadReply();
    }
    // 535 is reported as a bad login; any other code but 235 is reported as unexpected.
    if (reply.code == 535) {
        throw ECSmtp(ECSmtp::BadLogin);
    }
    Expect(reply, 235, ECSmtp::UnexpectedResponse);
}
