// The help commands as a user meets them, on the test display: Velostra.exe's
// Help button and F1 in VelostraWizard.exe open Help\help.htm of the program
// folder with the shell. The command-line probe is registered as the program
// of .htm files for the test and records what the shell hands it.
#include <windows.h>
#include <prsht.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramProcess.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "wizard/WizardResources.h"

namespace velostra::test {
namespace {

constexpr int kHelpButton = 57670;
constexpr int kSubtitle = 6010;
const wchar_t kProgId[] = L"VelostraTest.HelpPage";

std::wstring HelpPagePath() { return ProgramDir() + L"\\Help\\help.htm"; }

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring FromUtf8(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                          wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

void SetClassText(const std::wstring& key, const std::wstring& text) {
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                               &handle, nullptr));
    ::RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(handle);
}

// The probe as the shell's program for .htm files while the test runs. Wine's
// shell finds a file's program through HKEY_CLASSES_ROOT (.htm -> program id
// -> shell\open\command) and passes "%1" as the path it was given. The test
// prefix has no .htm association of its own (no HTML engine is installed), so
// the key goes again when the test ends; one that was there is put back.
class HtmHandler {
public:
    HtmHandler() : log_(ScratchDir(L"help-handler") + L"\\opened.txt") {
        HKEY existing = nullptr;
        if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, L".htm", 0, KEY_QUERY_VALUE, &existing) == ERROR_SUCCESS) {
            wchar_t value[256] = L"";
            DWORD size = sizeof(value) - sizeof(wchar_t);
            DWORD type = REG_NONE;
            if (::RegQueryValueExW(existing, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ) {
                previous_ = value;
            }
            hadKey_ = true;
            ::RegCloseKey(existing);
        }
        SetClassText(L".htm", kProgId);
        SetClassText(std::wstring(kProgId) + L"\\shell\\open\\command",
                     Quoted(TestProgramDir() + L"\\worker-probe.exe") + L" \"%1\"");
        // The programs under test, and the shell inside them, pass it on.
        ::SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", log_.c_str());
    }

    ~HtmHandler() {
        ::SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", nullptr);
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
        ::RegDeleteKeyW(HKEY_CLASSES_ROOT, kProgId);
        if (hadKey_) {
            SetClassText(L".htm", previous_);
        } else {
            ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L".htm");
            ::RegDeleteKeyW(HKEY_CLASSES_ROOT, L".htm");
        }
    }

    HtmHandler(const HtmHandler&) = delete;
    HtmHandler& operator=(const HtmHandler&) = delete;

    // The file of each start of the handler, in order.
    std::vector<std::wstring> Opened() const {
        std::vector<std::wstring> files;
        const std::wstring text = FromUtf8(ReadBytes(log_));
        size_t start = 0;
        for (size_t end = text.find(L'\n'); end != std::wstring::npos; start = end + 1, end = text.find(L'\n', start)) {
            // "<command line>|<working folder>"
            const std::wstring line = text.substr(start, text.rfind(L'|', end) - start);
            int count = 0;
            LPWSTR* arguments = ::CommandLineToArgvW(line.c_str(), &count);
            files.push_back(arguments != nullptr && count == 2 ? arguments[1] : L"<" + line + L">");
            ::LocalFree(arguments);
        }
        return files;
    }

private:
    std::wstring log_;
    bool hadKey_ = false;
    std::wstring previous_;
};

// The handler was started once more, on the help page of the program folder.
void ExpectOpenedHelpPage(const ProgramProcess& program, const HtmHandler& handler, size_t count) {
    ASSERT_TRUE(program.WaitFor([&] { return handler.Opened().size() >= count; })) << "the help page was not opened";
    const std::vector<std::wstring> opened = handler.Opened();
    ASSERT_EQ(count, opened.size());
    EXPECT_EQ(0, ::lstrcmpiW(HelpPagePath().c_str(), opened.back().c_str()))
        << "opened " << ::testing::PrintToString(opened.back());
}

// The thread's keyboard focus.
HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

// F1 as the user presses it: to the focus of the window in the foreground.
void PressF1(const ProgramProcess& program, HWND window) {
    ::SetForegroundWindow(window);
    ASSERT_TRUE(program.WaitFor([&] { return ::GetForegroundWindow() == window; }));
    INPUT keys[2] = {};
    keys[0].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_F1;
    keys[1] = keys[0];
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(2u, ::SendInput(2, keys, sizeof(INPUT)));
}

TEST(HelpCommand, TheRestoreProgramsHelpButtonOpensTheHelpPageAndStopsTheCountdown) {
    HtmHandler handler;
    ProgramProcess program;
    ASSERT_TRUE(program.Start(Quoted(ProgramDir() + L"\\Velostra.exe") + L" " +
                              Quoted(FixturePath(L"processor\\success\\config.xml"))));
    HWND dialog = nullptr;
    ASSERT_TRUE(program.WaitFor([&] {
        return (dialog = FindProcessDialog(program.process.dwProcessId, L"Velostra 4 - Fixture Success")) != nullptr;
    }));
    // Every item done: the countdown to the dialog's end has begun.
    ASSERT_TRUE(program.WaitFor(
        [&] { return DialogItemText(dialog, kSubtitle) == L"Finish Restoring [Fixture Success]."; }));

    ::PostMessageW(::GetDlgItem(dialog, kHelpButton), BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectOpenedHelpPage(program, handler, 1));

    // Help stopped the countdown: the dialog stays while the help is read.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ::WaitForSingleObject(program.process.hProcess, 7000));
    ::PostMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_EQ(0u, program.Wait());
}

// On the welcome page the focus is on a button of the sheet itself; on the
// name page it is on one of the page's controls. F1 opens the help from both.
TEST(HelpCommand, F1InTheWizardOpensTheHelpPageFromTheSheetsButtonsAndFromAPage) {
    HtmHandler handler;
    ProgramProcess program;
    ASSERT_TRUE(program.Start(Quoted(ProgramDir() + L"\\VelostraWizard.exe")));
    HWND sheet = nullptr;
    auto page = [&] { return reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); };
    auto onPage = [&](int marker) {
        return program.WaitFor([&] {
            return page() != nullptr && ::GetDlgItem(page(), marker) != nullptr && ::IsWindowVisible(page()) &&
                   FocusOf(sheet) != nullptr;
        });
    };
    ASSERT_TRUE(program.WaitFor(
        [&] { return (sheet = FindProcessDialog(program.process.dwProcessId, L"Velostra 4")) != nullptr; }));

    ASSERT_TRUE(onPage(IDC_TITLE));
    ASSERT_EQ(sheet, ::GetParent(FocusOf(sheet)));
    ASSERT_NO_FATAL_FAILURE(PressF1(program, sheet));
    ASSERT_NO_FATAL_FAILURE(ExpectOpenedHelpPage(program, handler, 1));

    ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    ASSERT_TRUE(onPage(IDC_NAME));
    ASSERT_TRUE(program.WaitFor([&] { return ::IsChild(page(), FocusOf(sheet)) != FALSE; }));
    ASSERT_NO_FATAL_FAILURE(PressF1(program, sheet));
    ASSERT_NO_FATAL_FAILURE(ExpectOpenedHelpPage(program, handler, 2));

    ::PostMessageW(sheet, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.Wait());
}

}  // namespace
}  // namespace velostra::test
