// The SMTP client's STARTTLS against the Python test servers (ctest fixture
// smtp_tls_server): the login goes out only inside a verified TLS connection.
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "plugins/Tanglemoor.RemoteAssistance/Base64.h"
#include "plugins/Tanglemoor.RemoteAssistance/CSmtp.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace velostra::test {
namespace {

std::wstring ServerDir() {
    return BuildDir() + L"\\smtp-tls";
}

std::string ReadAll(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::map<std::string, int> Ports() {
    std::map<std::string, int> ports;
    std::istringstream lines(ReadAll(ServerDir() + L"\\ports.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            ports[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
        }
    }
    return ports;
}

class SmtpTlsTest : public ::testing::Test {
protected:
    // The fixture's throwaway root, trusted by the prefix for this program.
    static void SetUpTestSuite() {
        const std::string root = ReadAll(ServerDir() + L"\\root.cer");
        ASSERT_FALSE(root.empty()) << "the smtp_tls_server fixture did not run";
        HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
        ASSERT_NE(nullptr, store);
        ASSERT_TRUE(CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                     reinterpret_cast<const BYTE*>(root.data()),
                                                     static_cast<DWORD>(root.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                     &root_));
        CertCloseStore(store, 0);
    }

    static void TearDownTestSuite() {
        if (root_ != nullptr) {
            CertDeleteCertificateFromStore(root_);
            root_ = nullptr;
        }
    }

    // Sends a mail to the named server as "localhost"; the code it ends with
    // (0 for success) and the lines that server received.
    static int Send(const std::string& server, const std::string& user, std::string* received = nullptr) {
        int code = 0;
        try {
            CSmtp mail;
            mail.SetServer("localhost", Ports()[server]);
            mail.SetFromAddress("client@example.com");
            mail.AddTo("assistant@example.com");
            mail.SetSubjectText("Help wanted");
            mail.AddBodyLine("Please call me.");
            if (!user.empty()) {
                mail.SetUserName(user);
                mail.SetUserPassword("secret");
            }
            mail.Send("utf-8");
        } catch (const ECSmtp& e) {
            code = e.GetErrorNum();
        }
        if (received != nullptr) {
            // The server writes each line before it answers it.
            Sleep(200);
            *received = ReadAll(ServerDir() + L"\\" + std::wstring(server.begin(), server.end()) + L".log");
        }
        return code;
    }

    static PCCERT_CONTEXT root_;
};

PCCERT_CONTEXT SmtpTlsTest::root_ = nullptr;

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

TEST_F(SmtpTlsTest, LoginAnswersAfterTheHandshake) {
    EXPECT_EQ(0, Send("trusted", "again")) << "a further 334 before 235";
    EXPECT_EQ(406, Send("trusted", "wrong"));
    std::string received;
    EXPECT_EQ(0, Send("trusted", "", &received)) << "no account";
    EXPECT_THAT(received, HasSubstr("[TLS]\n"));
    EXPECT_THAT(received, Not(HasSubstr("AUTH")));
}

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
