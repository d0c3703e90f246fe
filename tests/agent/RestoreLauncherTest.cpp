/*
 * Tests RestoreLauncher::System by starting the recorder Velostra.exe from the agent's program
 * folder. Environment variables tell the recorder where to append the command line it received,
 * and which named event to wait on before exiting. SetUp deletes that log under the configuration
 * root, and TearDown clears both variables.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "AgentTestSupport.h"
#include "TestFiles.h"
#include "agent/AgentSeams.h"
#include "foundation/Exception.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"

// The restore program as the agent starts it: the recorder named
// Velostra.exe beside the agent writes down the command line it received.
namespace velostra::test {
namespace {

// Sizing the buffer to the byte count is enough, since UTF-8 never yields more UTF-16 units than
// bytes. An empty or missing file gives a count of 0 and so an empty string.
std::wstring ReadUtf8(const std::wstring& path) {
    const std::string bytes = ReadBytes(path);
    std::wstring text(bytes.size(), L'\0');
    text.resize(::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                      static_cast<int>(text.size())));
    return text;
}

class RestoreLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = AgentConfigRoot() + L"launches.txt";
        ::DeleteFileW(log_.c_str());
        ::SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", log_.c_str());
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", nullptr);
        ::SetEnvironmentVariableW(L"VELOSTRA_RECORDER_HOLD", nullptr);
    }

    std::wstring log_;
};

// Launches on another thread and polls up to 10 s for the recorder's line. Launch must still be
// pending 300 ms later, and return 0 once the hold event is set. Only the prefix is compared: the
// quoted recorder path, the quoted config.xml path under the configuration's folder, then "
// /agent|".
TEST_F(RestoreLauncherTest, TheRestoreProgramGetsTheQuotedConfigurationAndWaitsToEnd) {
    const std::wstring holdName = L"velostra-agent-test-hold-" + std::to_wstring(::GetCurrentProcessId());
    UniqueKernelHandle hold(::CreateEventW(nullptr, TRUE, FALSE, holdName.c_str()));
    ::SetEnvironmentVariableW(L"VELOSTRA_RECORDER_HOLD", holdName.c_str());

    auto launched = std::async(std::launch::async, [] { return agent::RestoreLauncher::System()->Launch(L"Bob's place"); });
    // The recorder has written its line and now waits to be let go; the
    // agent must still be waiting for it.
    for (int i = 0; i < 200 && ReadUtf8(log_).empty(); ++i) {
        ::Sleep(50);
    }
    EXPECT_EQ(std::future_status::timeout, launched.wait_for(std::chrono::milliseconds(300)));
    ::SetEvent(hold.get());
    ASSERT_EQ(std::future_status::ready, launched.wait_for(std::chrono::seconds(30)));
    EXPECT_EQ(0u, launched.get());

    const std::wstring line = ReadUtf8(log_);
    const std::wstring expected = L"\"" + AgentProgramDir() + L"\\Velostra.exe\" \"" + AgentConfigRoot() +
                                  L"Bob's place\\config.xml\" /agent|";
    EXPECT_EQ(expected, line.substr(0, expected.size())) << line;
}

// Each name must be rejected with InvalidFormatException before anything starts, so the log stays
// empty.
TEST_F(RestoreLauncherTest, NamesThatAreNotPlainFolderNamesNeverStartIt) {
    for (const std::wstring name : {L"", L"..", L"..\\..\\Windows\\evil", L"a\" /other \"b", L"C:\\x", L"Office."}) {
        EXPECT_THROW(agent::RestoreLauncher::System()->Launch(name), InvalidFormatException) << name;
    }
    EXPECT_EQ(L"", ReadUtf8(log_));
}

}  // namespace
}  // namespace velostra::test
