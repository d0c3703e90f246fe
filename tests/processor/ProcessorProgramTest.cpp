#include <windows.h>
#include <httprequestid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "ProgramProcess.h"
#include "Screenshot.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "tests/core/workers/SavedState.h"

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

// The system's HTTP request class served by the stand-in of the test
// programs' folder while the object lives. Wine reads classes of the machine
// only, so the machine's entry is the one replaced (and put back).
class HttpRequestStandInClass {
public:
    HttpRequestStandInClass() {
        WriteRegistryText(HKEY_LOCAL_MACHINE, kServerKey, L"", TestProgramDir() + L"\\HttpRequestStandIn.dll");
    }
    HttpRequestStandInClass(const HttpRequestStandInClass&) = delete;
    HttpRequestStandInClass& operator=(const HttpRequestStandInClass&) = delete;

private:
    static constexpr wchar_t kServerKey[] =
        L"Software\\Classes\\CLSID\\{2087C2F4-2CEF-4953-A8AB-66779B670495}\\InprocServer32";
    SavedRegistryValue server_{HKEY_LOCAL_MACHINE, kServerKey, L""};
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(VelostraProgram, TheUsageReportNeverChangesTheExitCode) {
    // A program folder of its own whose settings turn the report on; the
    // program has a name of its own too, so that the WinHTTP override below
    // reaches no other test's program.
    const std::wstring root = ScratchDir(L"processor-statistics");
    const std::wstring folder = root + L"\\program";
    const std::wstring configRoot = root + L"\\configs";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CreateDirectoryW(configRoot.c_str(), nullptr);
    const std::wstring program = folder + L"\\VelostraStatistics.exe";
    ASSERT_TRUE(::CopyFileW((ProgramDir() + L"\\Velostra.exe").c_str(), program.c_str(), FALSE));
    WriteBytes(folder + L"\\Velostra.ini", "[Velostra]\r\nConfigRoot=" + Narrow(configRoot) + "\r\nStats=1\r\n");
    const wchar_t overrides[] = L"Software\\Wine\\AppDefaults\\VelostraStatistics.exe\\DllOverrides";
    SavedRegistryValue winhttp{HKEY_CURRENT_USER, overrides, L"winhttp"};
    HttpRequestStandInClass requestClass;

    struct Case {
        const char* name;
        bool winhttpLoads;
        // How far the report got, as the request object saw it.
        bool opened;
    };
    // Unbindable, WinHTTP fails the report at its first own function, after
    // the request object took its options.
    const Case cases[] = {{"WinHTTP loads", true, true}, {"WinHTTP cannot be bound", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.winhttpLoads) {
            DeleteRegistryValue(HKEY_CURRENT_USER, overrides, L"winhttp");
        } else {
            WriteRegistryText(HKEY_CURRENT_USER, overrides, L"winhttp", L"");
        }
        const std::wstring record = root + L"\\http-request.txt";
        ::DeleteFileW(record.c_str());
        Program restore;
        ASSERT_TRUE(restore.Start(L"\"" + program + L"\" " + Quoted(FixturePath(L"processor\\success\\config.xml")),
                                  root));
        // The countdown closes the dialog of the successful run; the report
        // follows, and nothing of it may show or change the exit code.
        EXPECT_EQ(restore.Wait(), 0u);
        const std::string calls = ReadBytes(record);
        std::set<long> ids;
        std::istringstream lines(calls);
        for (long id = 0; lines >> id;) {
            ids.insert(id);
        }
        const auto called = [&ids](DISPID id) { return ids.count(id) != 0; };
        EXPECT_TRUE(called(DISPID_HTTPREQUEST_SETTIMEOUTS)) << calls;
        EXPECT_EQ(called(DISPID_HTTPREQUEST_OPEN), c.opened) << calls;
        EXPECT_EQ(called(DISPID_HTTPREQUEST_SEND), c.opened) << calls;
        EXPECT_FALSE(TryReadBytes(configRoot + L"\\error.txt").has_value()) << "the report is silent";
    }
}

}  // namespace
}  // namespace velostra::test
