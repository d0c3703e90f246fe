// The system programs of the remote-assistance plug-in, with stand-ins for
// msra.exe and tasklist.exe in the prefix's system32 and the real ipconfig.
#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RemoteAssistanceTestSupport.h"
#include "TestPaths.h"
#include "plugins/Tanglemoor.RemoteAssistance/RemoteAssistanceTools.h"
#include "plugins/support/Exception.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace velostra::test {
namespace {

// Our stand-in in place of msra.exe and tasklist.exe (the system's tasklist
// is put back afterwards).
class RemoteAssistanceToolsTest : public ::testing::Test {
protected:
    // A single instance serves the whole suite, so system32 is swapped once rather than once per
    // test.
    static void SetUpTestSuite() { tools_ = new SystemToolStandIns(); }
    static void TearDownTestSuite() {
        delete tools_;
        tools_ = nullptr;
    }

    void SetUp() override {
        // This runs before every test, so the environment variable names this test's control
        // folder before any tool call.
        tools_->Reset(L"ra-tools-control");
        system_ = tools_->SystemFolder();
        work_ = ScratchDir(L"ra-tools-work");
    }
    // The replacement msra.exe keeps running after each call, so every test must end it here or
    // the next test's tasklist would still see it.
    void TearDown() override { EXPECT_TRUE(tools_->StopRemoteAssistance()) << "msra.exe stand-in left running"; }

    void Steer(const wchar_t* name) const { tools_->Steer(name); }
    std::string Calls() const { return tools_->Calls(); }

    static SystemToolStandIns* tools_;
    std::wstring system_;
    std::wstring work_;
};

SystemToolStandIns* RemoteAssistanceToolsTest::tools_ = nullptr;

TEST_F(RemoteAssistanceToolsTest, TasklistIsAskedByFullPathAndItsAnswerRead) {
    // Nothing is steered yet, so no msra.exe is reported. StartsWith below checks the command line
    // of this first, lowercase call.
    EXPECT_FALSE(RemoteAssistanceTools::IsProcessRunning(L"msra.exe"));
    Steer(L"msra-running");
    EXPECT_TRUE(RemoteAssistanceTools::IsProcessRunning(L"MSRA.EXE"));
    EXPECT_THAT(Calls(), StartsWith("tasklist.exe: \"" + Narrow(system_) +
                                    "\\tasklist.exe\" /NH /FI \"IMAGENAME eq msra.exe\"\n"));
}

TEST_F(RemoteAssistanceToolsTest, ATasklistThatHangsIsEndedAndCountsAsNotRunning) {
    Steer(L"msra-running");
    Steer(L"tasklist-hangs");
    // Even with msra-running steered, a tasklist that never answers counts as not running. The
    // check after the call shows the tool ended that tasklist.
    EXPECT_FALSE(RemoteAssistanceTools::IsProcessRunning(L"msra.exe", 1000));
    EXPECT_TRUE(RunningProcesses(L"tasklist.exe").empty()) << "the hanging tasklist was left running";
}

TEST_F(RemoteAssistanceToolsTest, TheInvitationIsTakenOnlyOnceRemoteAssistanceClosedIt) {
    const std::wstring invitation = work_ + L"\\invitation.msrcincident";
    // A stale invitation already in the folder must be replaced by the new one, not returned as it
    // is.
    std::ofstream(invitation.c_str()) << "stale";
    EXPECT_EQ(invitation, RemoteAssistanceTools::CreateIncidentFile(work_, 30, 200));
    EXPECT_EQ("<?xml version=\"1.0\"?><UPLOADINFO TYPE=\"Escalated\"><UPLOADDATA RCTICKET=\"65538,1,ticket\"/>"
              "</UPLOADINFO>",
              ReadAll(invitation));
    EXPECT_THAT(Calls(), HasSubstr("msra.exe: \"" + Narrow(system_) + "\\msra.exe\" /saveasfile \"" +
                                   Narrow(invitation) + "\"\n"));
}

TEST_F(RemoteAssistanceToolsTest, RemoteAssistanceKeepsRunningForTheAssistant) {
    ASSERT_EQ(work_ + L"\\invitation.msrcincident", RemoteAssistanceTools::CreateIncidentFile(work_, 30, 200));
    // Exactly one msra.exe is running: the one this call started.
    EXPECT_EQ(1u, RunningProcesses(L"msra.exe").size()) << "Remote Assistance ended with the call";
    // tasklist sees it, so a second invitation is refused while it waits.
    EXPECT_EQ(L"LaunchedRemoteAssistance", ThrownKey([&] { RemoteAssistanceTools::CreateIncidentFile(work_, 3, 100); }));
    // The count staying at one shows that the refused call started no second msra.exe.
    EXPECT_EQ(1u, RunningProcesses(L"msra.exe").size());
}

TEST_F(RemoteAssistanceToolsTest, NoInvitationInTimeOrOneAlreadyRunningFails) {
    // Steered to write no invitation, the call must fail with the expected path as its argument
    // and leave no msra.exe behind.
    Steer(L"msra-writes-nothing");
    std::wstring argument;
    EXPECT_EQ(L"FailedToCreateIncidentFile",
              ThrownKey([&] { RemoteAssistanceTools::CreateIncidentFile(work_, 3, 100); }, &argument));
    EXPECT_EQ(work_ + L"\\invitation.msrcincident", argument);
    EXPECT_TRUE(RunningProcesses(L"msra.exe").empty()) << "the Remote Assistance without an invitation was left";

    Steer(L"msra-running");
    EXPECT_EQ(L"LaunchedRemoteAssistance", ThrownKey([&] { RemoteAssistanceTools::CreateIncidentFile(work_, 3, 100); }));
    const std::string calls = Calls();
    // find equals rfind only when at most one msra.exe line exists, so the second, refused call
    // did not launch msra.exe.
    EXPECT_EQ(calls.find("msra.exe: "), calls.rfind("msra.exe: ")) << "started again: " << calls;
}

TEST_F(RemoteAssistanceToolsTest, TheClientInfoIsIpconfigsOutput) {
    const std::wstring info = RemoteAssistanceTools::CollectClientInfo(work_);
    ASSERT_EQ(work_ + L"\\ClientInfo.txt", info);
    // The real ipconfig runs, and its output includes the loopback address.
    EXPECT_THAT(ReadAll(info), HasSubstr("127.0.0.1"));
}

TEST_F(RemoteAssistanceToolsTest, TheWorkFolderIsCreatedUnderLocalApplicationData) {
    wchar_t local[MAX_PATH] = L"";
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, local, CSIDL_LOCAL_APPDATA, FALSE));
    const std::wstring folder = RemoteAssistanceTools::WorkFolder();
    // The folder must exist after the call, not just have the expected path.
    EXPECT_EQ(std::wstring(local) + L"\\Tanglemoor\\Velostra", folder);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.c_str()));
}

}  // namespace
}  // namespace velostra::test
