#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorLogTail.h"
#include "Screenshot.h"
#include "TestPaths.h"

// VelostraAgent.exe as a user meets it: its icon in the notification area,
// its window shown from the icon, photographed, and Quit.
namespace velostra::test {
namespace {

constexpr DWORD kWaitLimit = 60000;
constexpr UINT kIconId = 0x9498C0;
constexpr UINT kQuit = 32771;
constexpr int kLabel = 1000;

struct Program {
    PROCESS_INFORMATION process{};
    ~Program() {
        if (process.hProcess != nullptr) {
            if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(process.hProcess, 99);
            }
            ::CloseHandle(process.hProcess);
            ::CloseHandle(process.hThread);
        }
    }
};

struct Search {
    DWORD processId;
    HWND found;
};

// The agent's dialog: the one window of its process with the dialog class.
HWND FindAgentWindow(DWORD processId) {
    Search search{processId, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t className[32] = L"";
            ::GetClassNameW(window, className, 32);
            if (owner == s->processId && std::wstring(className) == L"#32770") {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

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

TEST(VelostraAgentProgram, KeepsItsIconUntilQuitAndLogsTheNotificationsItCannotHave) {
    ErrorLogTail log;
    Program program;
    std::wstring command = L"\"" + ProgramDir() + L"\\VelostraAgent.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &program.process));
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = FindAgentWindow(program.process.dwProcessId)) != nullptr; }));
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_TRUE(WaitFor([&] { return ItemText(window, kLabel).empty(); })) << "the first refresh replaces the template's text";
    EXPECT_TRUE(IconExists(window));

    // Wine's notification area sends no callbacks: the test posts the click.
    ::PostMessageW(window, WM_APP + 1, MAKEWPARAM(640, 512), MAKELPARAM(NIN_SELECT, 0));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(window) != FALSE; }));
    SaveScreenshot(window, L"velostra-agent-program.png");

    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(kQuit, 0), 0);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(program.process.hProcess, kWaitLimit));
    DWORD exitCode = 99;
    ::GetExitCodeProcess(program.process.hProcess, &exitCode);
    EXPECT_EQ(0u, exitCode);
    EXPECT_FALSE(IconExists(window));

    EXPECT_EQ((std::vector<std::wstring>{
                  L"<CagentApp::InitInstance> WlanRegisterNotification (lResult:120)",
                  L"<CagentApp::InitInstance> CoCreateInstance(CLSID_MbnConnectionManager) (lResult:-2147221164)",
                  L"<CagentApp::RasConnectionNotificationHandler> RasConnectionNotification (lResult:1)"}),
              log.Entries());
}

}  // namespace
}  // namespace velostra::test
