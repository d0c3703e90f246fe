// The SMTP client against a scripted server on 127.0.0.1 in this process:
// what it sends, byte for byte, and how each failure ends the mail.
#include "LoopbackSmtpServer.h"
#include "LoopbackSocket.h"

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "plugins/Tanglemoor.RemoteAssistance/Base64.h"
#include "plugins/Tanglemoor.RemoteAssistance/CSmtp.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace velostra::test {
namespace {

// Compared verbatim with what the client writes; the expected messages below are built around it.
const char kBoundary[] = "__MESSAGE__ID__54yg6f6h6y456345";

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The client's EHLO names this host, so the expected EHLO line is built from it. Winsock must be
// started before gethostname.
std::string LocalHostName() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    char name[256] = "";
    gethostname(name, sizeof(name));
    WSACleanup();
    return name;
}

// Binary mode writes bytes such as NUL and CR unchanged. The path is returned so that a call can
// feed AddAttachment directly.
std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// A port on which nothing listens: connecting is refused at once.
int ClosedPort() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    int port = 0;
    // A loopback listener is bound only to learn a free port number and then closed, so a connect
    // to that port is refused.
    closesocket(ListenOnLoopback(1, &port));
    WSACleanup();
    return port;
}

// The mail every dialogue test sends, on the given port.
void FillMail(CSmtp& mail, int port) {
    // The sender's name contains quotes, which the From header must escape.
    mail.SetServer("127.0.0.1", port);
    mail.SetFromAddress("client@example.com");
    mail.SetFromName("Client \"PC\"");
    mail.SetSubjectText("Help wanted");
    mail.AddTo("assistant@example.com");
}

// The code a send ends with, 0 when it succeeded.
int SendCode(CSmtp& mail) {
    // Failures come back as the ECSmtp number. Any other exception passes through and fails the
    // test.
    try {
        mail.Send("utf-8");
        return 0;
    } catch (const ECSmtp& e) {
        return e.GetErrorNum();
    }
}

int SendCode(const std::function<void(CSmtp&)>& fill) {
    CSmtp mail;
    fill(mail);
    return SendCode(mail);
}

// The message with its Date line checked and cut out.
std::string WithoutDate(const std::string& message) {
    // ^ matches only at the start of the input, so the Date header must be the message's first
    // line. Without a match the whole message is returned, and the later comparison shows it.
    static const std::regex date(
        "^Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
        "\\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n");
    std::smatch match;
    EXPECT_TRUE(std::regex_search(message, match, date)) << message.substr(0, 80);
    return match.empty() ? message : match.suffix().str();
}

// These are the replies after EHLO for one recipient, in order: MAIL FROM, RCPT TO, DATA, the
// message itself and QUIT.
const std::vector<std::string> kAccepted = {"250 2.1.0 Ok\r\n", "250 2.1.5 Ok\r\n", "354 Go ahead\r\n",
                                            "250 2.0.0 Queued\r\n", "221 2.0.0 Bye\r\n"};

// head holds the greeting and EHLO replies. A test that needs other replies after EHLO passes its
// own tail.
std::vector<std::string> Script(std::vector<std::string> head, const std::vector<std::string>& tail = kAccepted) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(Base64Test, EncodesAndDecodesTheStandardAlphabet) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\x00\x3e", 4), "+/8APg=="},
    };
    // Each input length modulo 3 gives different padding. A single leftover byte ends in two '='
    // ("f" gives "Zg=="), two bytes end in one '=', and a full group needs none.
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, Base64Encode(c.bytes)) << c.bytes;
        const std::vector<unsigned char> decoded = Base64Decode(c.text);
        EXPECT_EQ(c.bytes, std::string(decoded.begin(), decoded.end())) << c.text;
    }
}

TEST(Base64Test, DecodingStopsAtTheFillOrAForeignCharacter) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"Zm9v=Zm9v", "foo"},
        {"Zm9v!Zm9v", "foo"},
        {"Zm9v\r\nZm9v", "foo"},
        {"Zm9vY", "foo"},
    };
    // Only complete groups before the first '=' or foreign character count. CR LF is foreign, and
    // a lone trailing character adds no byte.
    for (const auto& c : cases) {
        const std::vector<unsigned char> decoded = Base64Decode(c.text);
        EXPECT_EQ(c.bytes, std::string(decoded.begin(), decoded.end())) << c.text;
    }
}

TEST(ECSmtpTest, DescribesItsCodes) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, ""},
        {203, "Undefined at least one reciepent"},
        {305, "Server returned error after sending RCPT TO"},
        {406, "Bad login or password"},
        {413, "Server offers no secure connection for the login"},
        {414, "Secure connection to the server failed"},
        {109, "Undefined error id"},
        {403, "Undefined error id"},
        {9999, "Undefined error id"},
    };
    // 0 is described as empty, and any number without a text of its own, such as 109 or 9999, gets
    // the generic text.
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, ECSmtp(c.code).Describe()) << c.code;
    }
}

TEST(SmtpTest, AMailWithoutAccountGoesOutByteForByte) {
    const std::string folder = Narrow(ScratchDir(L"smtp-bytes"));
    // 55 bytes: one full base64 line and one of a single byte.
    const std::string data = std::string("\x00\x01\xff", 3) + std::string(52, 'x');
    const std::string attachment = WriteFile(folder + "\\invitation.msrcincident", data);

    // The greeting and EHLO replies are multi-line. AUTH is offered, but with no account set no
    // login is sent, and the 251 to the second RCPT TO still counts as accepted.
    LoopbackSmtpServer server(Script({"220-mail.example.com ESMTP\r\n220 ready\r\n",
                                      "250-mail.example.com\r\n250-SIZE 1000\r\n250 AUTH LOGIN PLAIN\r\n"},
                                     {"250 Ok\r\n", "250 Ok\r\n", "251 Will forward\r\n", "354 Go\r\n",
                                      "250 Queued\r\n", "221 Bye\r\n"}));
    CSmtp mail;
    FillMail(mail, server.GetPort());
    mail.AddTo("second@example.com", "Second, Person");
    mail.SetMailerName("Velostra (Remote Assistance Plugin)");
    // Priority 2 appears as "X-Priority: 2 (High)" in the expected message.
    mail.SetPriority(2);
    mail.AddBodyLine("Please call me.");
    mail.AddBodyLine("");
    mail.AddBodyLine(".");
    // Body lines starting with a dot get a second one, so "." cannot end the DATA early. They
    // arrive as ".." and "..leading dot".
    mail.AddBodyLine(".leading dot");
    mail.AddAttachment(attachment);
    ASSERT_EQ(0, SendCode(mail));

    const std::vector<std::string> received = server.Wait();
    // The seven commands are EHLO, MAIL FROM, two RCPT TO, DATA, the message and QUIT, so
    // received[5] is the message.
    ASSERT_EQ(7u, received.size());
    EXPECT_THAT(std::vector<std::string>(received.begin(), received.begin() + 5),
                ElementsAre("EHLO " + LocalHostName() + "\r\n", "MAIL FROM:<client@example.com>\r\n",
                            "RCPT TO:<assistant@example.com>\r\n", "RCPT TO:<second@example.com>\r\n", "DATA\r\n"));
    EXPECT_EQ("QUIT\r\n", received[6]);
    // The second recipient's name contains a comma, so it is quoted in the To header.
    const std::string expected =
        std::string("From: \"Client \\\"PC\\\"\" <client@example.com>\r\n"
                    "X-Mailer: Velostra (Remote Assistance Plugin)\r\n"
                    "X-Priority: 2 (High)\r\n"
                    "To: <assistant@example.com>, \"Second, Person\" <second@example.com>\r\n"
                    "Subject: Help wanted\r\n"
                    "MIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"") +
        kBoundary + "\"\r\n\r\n--" + kBoundary +
        "\r\n"
        "Content-type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n"
        "Please call me.\r\n\r\n..\r\n..leading dot\r\n"
        "--" +
        kBoundary +
        "\r\n"
        "Content-Type: application/x-msdownload; name=\"invitation.msrcincident\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"invitation.msrcincident\"\r\n\r\n" +
        Base64Encode(data.substr(0, 54)) + "\r\n" + Base64Encode(data.substr(54)) + "\r\n\r\n--" + kBoundary +
        "--\r\n\r\n.\r\n";
    // 54 bytes make 54 / 3 * 4 = 72 characters, the length of a full base64 line.
    EXPECT_EQ(72u, Base64Encode(data.substr(0, 54)).size());
    EXPECT_EQ(expected, WithoutDate(received[5]));
}

TEST(SmtpTest, WithoutBodyOrAttachmentTheTextIsOneBlankLine) {
    LoopbackSmtpServer server(Script({"220 ready\r\n", "250 mail.example.com\r\n"}));
    CSmtp mail;
    FillMail(mail, server.GetPort());
    // With an empty subject the header keeps its trailing space, and a mail without body lines
    // gets a body of a single space.
    mail.SetSubjectText("");
    ASSERT_EQ(0, SendCode(mail));
    const std::vector<std::string> received = server.Wait();
    // There are six commands with one recipient, so the message is received[4]. Without
    // attachments the mail is single-part with no boundary, and no X-Mailer is written when no
    // mailer name is set.
    ASSERT_EQ(6u, received.size());
    EXPECT_EQ("From: \"Client \\\"PC\\\"\" <client@example.com>\r\n"
              "X-Priority: 3 (Normal)\r\n"
              "To: <assistant@example.com>\r\n"
              "Subject:  \r\n"
              "MIME-Version: 1.0\r\n"
              "Content-type: text/plain; charset=utf-8\r\n"
              "Content-Transfer-Encoding: 8bit\r\n\r\n"
              " \r\n\r\n.\r\n",
              WithoutDate(received[4]));
}

// Each server answer that ends the mail, with the code it ends with and
// the last thing the client sent before it gave up.
TEST(SmtpTest, EachRefusalEndsTheMailWithItsCode) {
    // Every case has two recipients, and commandsSent counts only the commands before the refusal,
    // so the client sends no QUIT afterwards. For example, when the first RCPT TO is refused,
    // EHLO, MAIL FROM and one RCPT TO have arrived, which is 3.
    const std::string greeting = "220 ready\r\n";
    const std::string ehlo = "250 mail.example.com\r\n";
    // An EHLO that offers STARTTLS makes the client send it even without an account. Reply codes
    // must have exactly three digits and must not change within a multi-line reply, otherwise the
    // result is 407.
    const struct {
        const char* what;
        std::vector<std::string> replies;
        int code;
        size_t commandsSent;
    } cases[] = {
        {"greeting refused", {"554 go away\r\n"}, 401, 0},
        {"EHLO refused", {greeting, "502 no\r\n"}, 301, 1},
        {"STARTTLS offered, then refused", {greeting, "250-mail\r\n250 STARTTLS\r\n", "454 not now\r\n"}, 307, 2},
        {"MAIL FROM refused", {greeting, ehlo, "550 no\r\n"}, 300, 2},
        {"first of two recipients refused at once", {greeting, ehlo, "250 Ok\r\n", "550 no such user\r\n"}, 305, 3},
        {"second recipient refused", {greeting, ehlo, "250 Ok\r\n", "250 Ok\r\n", "553 no\r\n"}, 305, 4},
        {"DATA refused", {greeting, ehlo, "250 Ok\r\n", "250 Ok\r\n", "250 Ok\r\n", "554 no\r\n"}, 303, 5},
        {"message refused",
         {greeting, ehlo, "250 Ok\r\n", "250 Ok\r\n", "250 Ok\r\n", "354 Go\r\n", "552 too big\r\n"}, 306, 6},
        {"QUIT refused",
         {greeting, ehlo, "250 Ok\r\n", "250 Ok\r\n", "250 Ok\r\n", "354 Go\r\n", "250 Ok\r\n", "500 ?\r\n"}, 304, 7},
        {"reply code of two digits", {greeting, "25 mail.example.com\r\n"}, 407, 1},
        {"reply code of four digits", {greeting, "2500 mail.example.com\r\n"}, 407, 1},
        {"multi-line reply changing its code", {greeting, "250-mail\r\n220 done\r\n"}, 407, 1},
    };
    for (const auto& c : cases) {
        LoopbackSmtpServer server(c.replies);
        EXPECT_EQ(c.code, SendCode([&](CSmtp& mail) {
                      FillMail(mail, server.GetPort());
                      mail.AddTo("second@example.com");
                  }))
            << c.what;
        // The client closed its side, or the server would still wait.
        EXPECT_EQ(c.commandsSent, server.Wait().size()) << c.what;
    }
}

TEST(SmtpTest, AClosedConnectionAndASilentServerEndTheMail) {
    {
        // A closed connection ends with 400, whether or not a greeting came first.
        LoopbackSmtpServer server({"220 ready\r\n"}, true);
        EXPECT_EQ(400, SendCode([&](CSmtp& mail) { FillMail(mail, server.GetPort()); }));
    }
    {
        LoopbackSmtpServer server({}, true);
        EXPECT_EQ(400, SendCode([&](CSmtp& mail) { FillMail(mail, server.GetPort()); }));
    }
    {
        // A greeting that never ends its line is no greeting: one time limit
        // for the whole reply, however it trickles in.
        LoopbackSmtpServer server({"220 rea"});
        EXPECT_EQ(402, SendCode([&](CSmtp& mail) { FillMail(mail, server.GetPort()); }));
    }
    {
        LoopbackSmtpServer server({"220 ready\r\n", "250 mail.example.com\r\n"});
        // The script has no reply for MAIL FROM, so the server stays silent after it and the
        // client gives up with 402. Both commands did arrive.
        EXPECT_EQ(402, SendCode([&](CSmtp& mail) { FillMail(mail, server.GetPort()); }));
        EXPECT_THAT(server.Wait(), ElementsAre(HasSubstr("EHLO"), "MAIL FROM:<client@example.com>\r\n"));
    }
}

TEST(SmtpTest, AnOverlongReplyLineIsRefused) {
    // A reply line of more than 10 KiB is refused with 408 instead of being read further.
    LoopbackSmtpServer server({"220 " + std::string(10240, 'x') + "\r\n"});
    EXPECT_EQ(408, SendCode([&](CSmtp& mail) { FillMail(mail, server.GetPort()); }));
}

TEST(SmtpTest, AnAccountNeverLogsInWithoutTls) {
    LoopbackSmtpServer server({"220 ready\r\n", "250-mail.example.com\r\n250 AUTH LOGIN\r\n"});
    // AUTH is offered but STARTTLS is not, so with an account set the client stops with 413 right
    // after EHLO and the credentials never cross an unencrypted connection.
    EXPECT_EQ(413, SendCode([&](CSmtp& mail) {
                  FillMail(mail, server.GetPort());
                  mail.SetUserName("client");
                  mail.SetUserPassword("secret");
              }));
    EXPECT_THAT(server.Wait(), ElementsAre(HasSubstr("EHLO")));
}

TEST(SmtpTest, ARefusedConnectionFailsAtOnce) {
    // Nothing listens on ClosedPort, so 104 comes at once. A name under .invalid does not resolve
    // and gives 105; the SetServer call replaces the server FillMail set.
    EXPECT_EQ(104, SendCode([&](CSmtp& mail) { FillMail(mail, ClosedPort()); }));
    EXPECT_EQ(105, SendCode([&](CSmtp& mail) {
                  FillMail(mail, 25);
                  mail.SetServer("no-such-host.invalid", 25);
              }));
}

// A listener whose backlog is full takes no further connection: the
// connect runs into its time limit.
TEST(SmtpTest, AListenerThatNeverAcceptsEndsInTheConnectTimeLimit) {
    UnansweredLoopbackListener listener;
    EXPECT_EQ(403, SendCode([&](CSmtp& mail) { FillMail(mail, listener.GetPort()); }));
}

// Values that would change the dialogue or overrun a line are refused
// before the server is contacted (nothing listens on the port).
TEST(SmtpTest, UnsafeOrMissingValuesAreRefusedBeforeConnecting) {
    // 901 characters are over the limit for a subject, a recipient and a password alike.
    const std::string longText(901, 'a');
    const struct {
        const char* what;
        std::function<void(CSmtp&)> change;
        int code;
    } cases[] = {
        {"CR LF in the subject", [](CSmtp& m) { m.SetSubjectText("Hi\r\nBcc: x@example.com"); }, 207},
        {"LF in the sender's name", [](CSmtp& m) { m.SetFromName("A\nB"); }, 207},
        {"CR in the sender's address", [](CSmtp& m) { m.SetFromAddress("a@example.com\r"); }, 207},
        {"LF in a recipient", [](CSmtp& m) { m.AddTo("b@example.com>\nRCPT TO:<c@example.com"); }, 207},
        {"NUL in a body line", [](CSmtp& m) { m.AddBodyLine(std::string("a\0b", 3)); }, 207},
        {"CR LF dot in a body line", [](CSmtp& m) { m.AddBodyLine("a\r\n.\r\nQUIT"); }, 207},
        {"LF in the mailer", [](CSmtp& m) { m.SetMailerName("x\n"); }, 207},
        {"overlong subject", [&](CSmtp& m) { m.SetSubjectText(longText); }, 208},
        {"overlong recipient", [&](CSmtp& m) { m.AddTo(longText.c_str()); }, 208},
        {"overlong body line", [](CSmtp& m) { m.AddBodyLine(std::string(998, 'b')); }, 208},
        {"overlong password", [&](CSmtp& m) {
             m.SetUserName("u");
             m.SetUserPassword(longText);
         }, 208},
        {"no sender", [](CSmtp& m) { m.SetFromAddress(""); }, 201},
        {"a password without account", [](CSmtp& m) { m.SetUserPassword("secret"); }, 204},
        {"an account without password", [](CSmtp& m) { m.SetUserName("client"); }, 205},
        {"a missing attachment", [](CSmtp& m) { m.AddAttachment("Z:\\no\\such\\file.bin"); }, 404},
    };
    // A change that passed the checks would reach the connect and get 104 from the closed port, so
    // every other code shows a refusal before connecting.
    const int port = ClosedPort();
    for (const auto& c : cases) {
        EXPECT_EQ(c.code, SendCode([&](CSmtp& mail) {
                      FillMail(mail, port);
                      c.change(mail);
                  }))
            << c.what;
    }
    // 998 characters are refused and 997 pass, so this mail reaches the connect and gets 104.
    EXPECT_EQ(104, SendCode([&](CSmtp& mail) {
                  FillMail(mail, port);
                  mail.AddBodyLine(std::string(997, 'b'));
              }))
        << "the longest body line passes";

    CSmtp mail;
    // AddTo(nullptr) throws 206 at the call itself rather than at Send. The mail, left without a
    // recipient, then fails with 203.
    EXPECT_EQ(206, [&] {
        try {
            mail.AddTo(nullptr);
        } catch (const ECSmtp& e) {
            return e.GetErrorNum();
        }
        return 0;
    }());
    mail.SetServer("127.0.0.1", port);
    mail.SetFromAddress("client@example.com");
    EXPECT_EQ(203, SendCode(mail));
}

// Attachments count in whole KiB against 5 MiB; a mail within the limit
// gets as far as the (refused) connection.
TEST(SmtpTest, AttachmentsMayTotalFiveMebibytes) {
    const std::string folder = Narrow(ScratchDir(L"smtp-size"));
    // 5 MiB is 5242880 bytes, or 5120 KiB. 5243903 is 1023 bytes more, still 5120 whole KiB, and
    // passes; 5243904 is 5121 KiB and gives 405. As a pair, 4096 KiB + 1024 KiB passes, but 4096 +
    // 1025 does not.
    const struct {
        std::vector<size_t> sizes;
        int code;
    } cases[] = {
        {{5242880}, 104},
        {{5243903}, 104},
        {{5243904}, 405},
        {{4194304, 1048576}, 104},
        {{4194304, 1049600}, 405},
    };
    // A mail within the limit reaches the connect on the closed port, hence 104.
    const int port = ClosedPort();
    for (const auto& c : cases) {
        CSmtp mail;
        FillMail(mail, port);
        std::string what;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            mail.AddAttachment(WriteFile(folder + "\\part" + std::to_string(i), std::string(c.sizes[i], 'z')));
            what += std::to_string(c.sizes[i]) + " ";
        }
        EXPECT_EQ(c.code, SendCode(mail)) << what;
    }
}

TEST(SmtpTest, AFiveMebibyteAttachmentIsSentWhole) {
    const std::string folder = Narrow(ScratchDir(L"smtp-big"));
    std::string data(5242880, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        // The data is 5 MiB, exactly the limit. Its bytes vary along the file, so a dropped or
        // shifted line would change the decoded result.
        data[i] = static_cast<char>(i * 7 + i / 251);
    }
    LoopbackSmtpServer server(Script({"220 ready\r\n", "250 mail.example.com\r\n"}));
    CSmtp mail;
    FillMail(mail, server.GetPort());
    mail.AddAttachment(WriteFile(folder + "\\big.bin", data));
    ASSERT_EQ(0, SendCode(mail));
    const std::vector<std::string> received = server.Wait();
    ASSERT_EQ(6u, received.size());
    const std::string& message = received[4];
    // The encoded data starts after the blank line that ends the attachment headers and stops
    // before the blank line and the closing boundary.
    const size_t start = message.find("\r\n\r\n", message.find("filename=")) + 4;
    const size_t end = message.find(std::string("\r\n\r\n--") + kBoundary + "--");
    ASSERT_NE(std::string::npos, end);
    std::string encoded;
    // Each line is 72 characters plus CR LF, a stride of 74. The last line may be shorter.
    for (size_t line = start; line < end; line += 74) {
        encoded += message.substr(line, std::min<size_t>(72, end - line));
    }
    const std::vector<unsigned char> decoded = Base64Decode(encoded);
    // EXPECT_TRUE on == is used because a failing EXPECT_EQ would print both 5 MiB strings.
    EXPECT_TRUE(std::string(decoded.begin(), decoded.end()) == data);
}

}  // namespace
}  // namespace velostra::test
