#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorLogTail.h"
#include "Screenshot.h"
#include "AgentWindow.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"

// VelostraAgent.exe as a user meets it: its icon in the notification area,
// its window shown from the icon, photographed, and Quit.
namespace velostra::test {
namespace {

constexpr DWORD kWaitLimit = 60000;
constexpr UINT kIconId = 0x9498C0;
constexpr UINT kQuit = 32771;
constexpr int kLabel = 1000;

template <typename Condition>
bool WaitFor(Condition condition) {
    for (ULONGLONG end = ::GetTickCount64() + kWaitLimit; ::GetTickCount64() < end; ::Sleep(50)) {
        if (condition()) {
            return true;
        }
    }
    return false;
}

// What another program can do with the agent's icon: only while it exists
// does a change of it succeed.
bool IconExists(HWND owner) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = kIconId;
    data.uFlags = NIF_SHOWTIP;
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

std::wstring ItemText(HWND dialog, int id) {
    wchar_t text[256] = L"";
    ::GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

// The agent's configuration root (the test program has no settings file of
// its own, so both use the default root) with Office as the configuration
// restored last.
void MakeOfficeCurrent() {
    const std::wstring office = VelostraProfile::GetConfigRootPath(L"Office");
    ::SHCreateDirectoryExW(nullptr, office.c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(office + L"\\config.xml", "<Velostra version='1.2'/>"));
    ASSERT_TRUE(WriteBytes(VelostraProfile::GetConfigRootPath(L"agent.xml"),
                          "<VelostraAgent version='1.0'><AutoMapping currentConfiguration='Office'/></VelostraAgent>"));
}

TEST(VelostraAgentProgram, KeepsItsIconUntilQuitAndLogsTheNotificationsItCannotHave) {
    MakeOfficeCurrent();
    ErrorLogTail log;
    std::wstring command = L"\"" + ProgramDir() + L"\\VelostraAgent.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &started));
    UniqueKernelHandle process(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    // Never left running when an assertion ends the test early.
    struct Stop {
        HANDLE process;
        ~Stop() {
            if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(process, 99);
            }
        }
    } stop{process.get()};
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = FindAgentWindow(started.dwProcessId)) != nullptr; }));
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_TRUE(WaitFor([&] { return ItemText(window, kLabel) == L"Office"; })) << ItemText(window, kLabel);
    EXPECT_TRUE(IconExists(window));

    // Wine's notification area sends no callbacks: the test posts the click.
    ::PostMessageW(window, WM_APP + 1, MAKEWPARAM(640, 512), MAKELPARAM(NIN_SELECT, 0));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(window) != FALSE; }));
    SaveScreenshot(window, L"velostra-agent-program.png");

    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(kQuit, 0), 0);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(process.get(), kWaitLimit));
    DWORD exitCode = 99;
    ::GetExitCodeProcess(process.get(), &exitCode);
    EXPECT_EQ(0u, exitCode);
    EXPECT_FALSE(IconExists(window));

    EXPECT_EQ(WineRegistrationFailures(), log.Entries());
}

}  // namespace
}  // namespace velostra::test
