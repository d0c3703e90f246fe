// The SMTP client's STARTTLS against the Python test servers (ctest fixture
// smtp_tls_server): the login goes out only inside a verified TLS connection.
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RemoteAssistanceTestSupport.h"
#include "plugins/Tanglemoor.RemoteAssistance/Base64.h"
#include "plugins/Tanglemoor.RemoteAssistance/CSmtp.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace velostra::test {
namespace {

// Each test sends through a real CSmtp to one of the named test servers, then reads back from
// TlsServerLog what that server received; TLS verification relies on the root that SetUpTestSuite
// creates once for the whole suite.
class SmtpTlsTest : public ::testing::Test {
protected:
    // The fixture's throwaway root, trusted by the prefix for this program.
    static void SetUpTestSuite() { root_ = new TrustedTestRoot(); }
    // The root lives for the whole suite, so it is deleted only here, and the pointer is reset so
    // that a stale one is never left behind.
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }

    // Sends a mail to the named server as "localhost"; the code it ends with
    // (0 for success) and the lines that server received.
    static int Send(const std::string& server, const std::string& user, std::string* received = nullptr) {
        // Stays 0 unless CSmtp throws ECSmtp; any other exception leaves this method and fails the
        // test.
        int code = 0;
        try {
            CSmtp mail;
            mail.SetServer("localhost", TlsServerPorts()[server]);
            mail.SetFromAddress("client@example.com");
            mail.AddTo("assistant@example.com");
            mail.SetSubjectText("Help wanted");
            mail.AddBodyLine("Please call me.");
            // An empty user sets no account, so a correct client must not send AUTH at all; the
            // third case of LoginAnswersAfterTheHandshake checks this.
            if (!user.empty()) {
                mail.SetUserName(user);
                mail.SetUserPassword("secret");
            }
            mail.Send("utf-8");
        } catch (const ECSmtp& e) {
            code = e.GetErrorNum();
        }
        // The log is read even after a failure, so the tests can check what reached the server
        // before the client gave up.
        if (received != nullptr) {
            *received = TlsServerLog(server);
        }
        return code;
    }

    static TrustedTestRoot* root_;
};

TrustedTestRoot* SmtpTlsTest::root_ = nullptr;

// Whatever was logged before the "[TLS]" marker was sent in clear. The login, meaning the AUTH
// LOGIN line, the user and the password in Base64, must come only after the marker, directly
// followed by MAIL FROM.
TEST_F(SmtpTlsTest, TheLoginGoesOutOnlyAfterTheHandshake) {
    std::string received;
    ASSERT_EQ(0, Send("trusted", "client", &received));
    const size_t tls = received.find("[TLS]\n");
    ASSERT_NE(std::string::npos, tls) << received;
    EXPECT_EQ(std::string::npos, received.substr(0, tls).find("AUTH")) << "before TLS: " << received.substr(0, tls);
    EXPECT_THAT(received.substr(tls), HasSubstr("AUTH LOGIN\r\n" + Base64Encode("client") + "\r\n" +
                                                Base64Encode("secret") + "\r\nMAIL FROM:<client@example.com>"));
    EXPECT_THAT(received.substr(tls), HasSubstr("Please call me.\r\n"));
    EXPECT_THAT(received, HasSubstr("QUIT\r\n"));
}

// On the server, "again" asks for one more 334 before 235, "wrong" is refused with code 406, and
// an empty user must still get TLS but no AUTH.
TEST_F(SmtpTlsTest, LoginAnswersAfterTheHandshake) {
    EXPECT_EQ(0, Send("trusted", "again")) << "a further 334 before 235";
    EXPECT_EQ(406, Send("trusted", "wrong"));
    std::string received;
    EXPECT_EQ(0, Send("trusted", "", &received)) << "no account";
    EXPECT_THAT(received, HasSubstr("[TLS]\n"));
    EXPECT_THAT(received, Not(HasSubstr("AUTH")));
}

// For each server without a verified TLS connection, the client must stop after EHLO. The expected
// result is 414 for "untrusted" and "wrongname" and 413 for "plain", and no AUTH, encoded password
// or MAIL FROM may be logged.
TEST_F(SmtpTlsTest, NoVerifiedTlsNoLogin) {
    const struct {
        const char* server;
        int code;
    } cases[] = {
        {"untrusted", 414},
        {"wrongname", 414},
        {"plain", 413},
    };
    for (const auto& c : cases) {
        std::string received;
        EXPECT_EQ(c.code, Send(c.server, "client", &received)) << c.server;
        EXPECT_THAT(received, HasSubstr("EHLO")) << c.server;
        EXPECT_THAT(received, Not(HasSubstr("AUTH"))) << c.server;
        EXPECT_THAT(received, Not(HasSubstr(Base64Encode("secret")))) << c.server;
        EXPECT_THAT(received, Not(HasSubstr("MAIL FROM"))) << c.server;
    }
}

}  // namespace
}  // namespace velostra::test
