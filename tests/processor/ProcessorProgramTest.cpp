#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "ProgramProcess.h"
#include "Screenshot.h"
#include "TestPaths.h"

// Velostra.exe as a user meets it: started on a configuration, its dialog
// found on the screen, photographed and closed, its exit code read.
namespace velostra::test {
namespace {

constexpr int kSubtitle = 6010;
constexpr int kNotice = 6008;

using Program = ProgramProcess;

void Start(Program& program, const std::wstring& arguments) {
    ASSERT_TRUE(program.Start(L"\"" + ProgramDir() + L"\\Velostra.exe\" " + arguments)) << ::GetLastError();
}

HWND FindDialog(const Program& program, const std::wstring& title) {
    HWND found = nullptr;
    program.WaitFor([&] { return (found = ::FindWindowW(L"#32770", title.c_str())) != nullptr; });
    return found;
}

std::wstring ItemText(HWND dialog, int id) { return DialogItemText(dialog, id); }

// All static texts of a message box.
std::wstring MessageText(HWND box) {
    std::wstring text;
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = L"";
        ::GetClassNameW(child, className, 32);
        if (lstrcmpiW(className, L"Static") == 0) {
            wchar_t part[1024] = L"";
            ::GetWindowTextW(child, part, 1024);
            text += part;
        }
    }
    return text;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

TEST(VelostraProgram, ASuccessfulRestoreClosesItselfWithExitZero) {
    Program program;
    Start(program, Quoted(FixturePath(L"processor\\success\\config.xml")));
    HWND dialog = FindDialog(program, L"Velostra 4 - Fixture Success");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(program.WaitFor([&] { return ItemText(dialog, kSubtitle) == L"Finish Restoring [Fixture Success]."; }));
    SaveScreenshot(dialog, L"velostra-success.png");
    // The countdown closes the dialog; nobody presses anything.
    EXPECT_EQ(program.Wait(), 0u);
}

TEST(VelostraProgram, AFailedItemKeepsTheDialogAndExitsWithEight) {
    Program program;
    Start(program, Quoted(FixturePath(L"processor\\failure\\config.xml")) + L" /agent");
    HWND dialog = FindDialog(program, L"Velostra 4 - Fixture Failure");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(program.WaitFor([&] { return ItemText(dialog, kSubtitle) == L"Finish Restoring [Fixture Failure]."; }));
    EXPECT_EQ(ItemText(dialog, kNotice), L"There are some items to be failed restoring.");
    // Show the failed item's report (the pane stays blank without an HTML engine).
    HWND list = ::GetDlgItem(dialog, 6003);
    ::SendMessageW(list, LB_SETCURSEL, 0, 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(6003, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    SaveScreenshot(dialog, L"velostra-failure.png");
    ::PostMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_EQ(program.Wait(), 8u);
}

struct StartupFailure {
    std::wstring arguments;
    std::wstring message;
};

TEST(VelostraProgram, StartupFailuresShowOneMessageAndExitWithMinusOne) {
    const std::wstring missing = ScratchDir(L"processor-missing") + L"\\config.xml";
    const std::wstring malformed = FixturePath(L"foundation\\malformed.xml");
    const std::wstring syntax = L"Invalid parameters. Please check command line syntax. \"vlo_p (config.xml file path)\"";
    const StartupFailure cases[] = {
        {L"", syntax},
        {Quoted(L"C:\\" + std::wstring(253, L'x') + L".xml"), syntax},  // 260 characters
        {Quoted(missing), L"Not found [" + missing + L"]."},
        {Quoted(malformed), L"Invalid format [" + malformed + L"]."},
    };
    for (const StartupFailure& c : cases) {
        Program program;
        Start(program, c.arguments);
        HWND box = FindDialog(program, L"Velostra");
        ASSERT_NE(box, nullptr) << c.arguments;
        // The box is found as soon as it exists; its text is settled only once
        // it is shown (while hidden, Wine fills its text control more than
        // once, passing through an empty text).
        program.WaitFor([&] { return ::IsWindowVisible(box) && !MessageText(box).empty(); });
        EXPECT_EQ(MessageText(box), c.message);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(program.Wait(), static_cast<DWORD>(-1)) << c.arguments;
    }
}

}  // namespace
}  // namespace velostra::test
