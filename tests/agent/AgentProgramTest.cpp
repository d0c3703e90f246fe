#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ErrorLogTail.h"
#include "Screenshot.h"
#include "AgentWindow.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "agent/AgentResources.h"
#include "engine/ConfigurationIconResources.h"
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

// The images (one per size) of an icon of a program file, as its resources
// hold them.
std::set<std::string> IconImages(const std::wstring& program, UINT icon) {
    std::set<std::string> images;
    UniqueModule module(::LoadLibraryExW(program.c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) {
        return images;
    }
    // The group: three WORDs, then 14 bytes per image ending in its RT_ICON id.
    const std::string group = ResourceBytes(module.get(), icon, RT_GROUP_ICON);
    for (size_t entry = 6; entry + 14 <= group.size(); entry += 14) {
        WORD id = 0;
        memcpy(&id, group.data() + entry + 12, sizeof(id));
        images.insert(ResourceBytes(module.get(), id, RT_ICON));
    }
    return images;
}

// A restore of any configuration is announced with a picture that says so,
// not with the picture of one of the places a configuration can show.
TEST(VelostraAgentProgram, TheRestoreBalloonHasAPictureOfItsOwn) {
    const std::set<std::string> balloon = IconImages(ProgramDir() + L"\\VelostraAgent.exe", IDI_AGENT_BALLOON);
    ASSERT_FALSE(balloon.empty());
    for (UINT icon : {IDI_VELOSTRA, IDI_PLACE_1, IDI_PLACE_2, IDI_PLACE_3, IDI_PLACE_4, IDI_PLACE_HOME,
                      IDI_PLACE_OFFICE, IDI_PLACE_SCHOOL, IDI_PLACE_OUTDOORS}) {
        const std::set<std::string> place = IconImages(ProgramDir() + L"\\Velostra.exe", icon);
        ASSERT_FALSE(place.empty()) << icon;
        for (const std::string& image : balloon) {
            EXPECT_EQ(0u, place.count(image)) << "the balloon shows configuration icon " << icon;
        }
    }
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
