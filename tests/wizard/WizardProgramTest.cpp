// VelostraWizard.exe as a user meets it, on the test display: a driver walks
// its pages, photographs each, deletes a saved configuration, uses a saved
// configuration's menu, is refused ESC, Alt+F4 and WM_CLOSE while a test
// plug-in holds the capture, and overwrites saved configurations through the
// real remote-assistance plug-in's page.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "TestFiles.h"
#include "PopupMenuDriver.h"
#include "ProgramProcess.h"
#include "Screenshot.h"
#include "TestPaths.h"
#include "WizardTestSupport.h"
#include "foundation/DOMDocument.h"
#include "foundation/DOMElement.h"
#include "foundation/StringUtil.h"
#include "plugins/Tanglemoor.RemoteAssistance/SmtpSettings.h"
#include "wizard/WizardResources.h"

namespace velostra::test {
namespace {

const wchar_t kHoldEvent[] = L"VelostraWizardTest.Hold";

using Program = ProgramProcess;

std::wstring ItemText(HWND dialog, int id) { return DialogItemText(dialog, id); }

// A desktop shortcut the wizard makes, removed when the test is done.
struct ShortcutRemover {
    std::wstring path;
    ~ShortcutRemover() { ::DeleteFileW(path.c_str()); }
};

// The wizard installed in a program folder of the test's own, and a driver
// that walks its sheet from outside as a user would.
class WizardProgramDriver : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = std::make_unique<WizardProgram>(L"wizard-program");
        ASSERT_TRUE(::CopyFileW((ProgramDir() + L"\\VelostraWizard.exe").c_str(),
                                (program_->Folder() + L"\\VelostraWizard.exe").c_str(), FALSE));
    }

    void TearDown() override { program_.reset(); }

    void Start(Program& program) {
        ASSERT_TRUE(program.Start(L"\"" + program_->Folder() + L"\\VelostraWizard.exe\"", program_->Folder()));
        ASSERT_TRUE(program.WaitFor([&] {
            sheet_ = ::FindWindowW(L"#32770", L"Velostra 4");
            return sheet_ != nullptr && Page() != nullptr;
        }));
    }

    HWND Page() const { return reinterpret_cast<HWND>(::SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)); }

    // Waits until the current page has the control that marks it.
    bool OnPage(const Program& program, int markerId) {
        return program.WaitFor([&] { return Page() != nullptr && ::GetDlgItem(Page(), markerId) != nullptr &&
                                             ::IsWindowVisible(Page()); });
    }

    void Press(int button) { ::PostMessageW(sheet_, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); }

    // Clicks an item list line (every line has the same height).
    void Toggle(HWND list, int index) {
        ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        const int top = static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        const int height = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        const LPARAM point = MAKELPARAM(100, (index - top) * height + height / 2);
        ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::SendMessageW(list, WM_LBUTTONUP, 0, point);
    }

    std::unique_ptr<WizardProgram> program_;
    HWND sheet_ = nullptr;
};

// With a test plug-in that offers a page and holds its capture until the
// driver lets go.
class WizardProgramTest : public WizardProgramDriver {
protected:
    void SetUp() override {
        WizardProgramDriver::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        program_->AddPlugin({L"Holder", L"NORMAL", L"Holding plug-in", false,
                             {{L"Pages", L"1"}, {L"PageTitle", L"Holder page"}, {L"HoldEvent", kHoldEvent}}});
        hold_ = ::CreateEventW(nullptr, TRUE, FALSE, kHoldEvent);
        ASSERT_NE(nullptr, hold_);
    }

    void TearDown() override {
        if (hold_ != nullptr) {
            ::SetEvent(hold_);
            ::CloseHandle(hold_);
        }
        WizardProgramDriver::TearDown();
    }

    HANDLE hold_ = nullptr;
};

TEST_F(WizardProgramTest, EveryPageOnTheWayToACaptureThatCannotBeClosedWhileItRuns) {
    Program program;
    Start(program);
    ASSERT_TRUE(OnPage(program, IDC_TITLE));
    SaveScreenshot(sheet_, L"wizard-1-welcome.png");
    Press(PSBTN_NEXT);

    ASSERT_TRUE(OnPage(program, IDC_NAME));
    ASSERT_TRUE(program.WaitFor([&] { return ItemText(Page(), IDC_NAME) == L"Home settings"; }));
    ::SetDlgItemTextW(Page(), IDC_NAME, L"Driven");
    SaveScreenshot(sheet_, L"wizard-2-name.png");
    Press(PSBTN_NEXT);

    // Items 0 to 7, the plug-in, item 8: Internet options and network drives
    // cannot be read under Wine; the plug-in and the applications are ticked.
    ASSERT_TRUE(OnPage(program, IDC_OPTION_LIST));
    HWND options = ::GetDlgItem(Page(), IDC_OPTION_LIST);
    ASSERT_EQ(10, ::SendMessageW(options, LB_GETCOUNT, 0, 0));
    for (int line : {4, 5, 8, 9}) {
        Toggle(options, line);
    }
    SaveScreenshot(sheet_, L"wizard-3-items.png");
    Press(PSBTN_NEXT);

    ASSERT_TRUE(OnPage(program, IDC_PLUGIN_AREA));
    EXPECT_EQ(L"Holding plug-in", ItemText(Page(), IDC_PLUGIN_NAME));
    SaveScreenshot(sheet_, L"wizard-4-plugin.png");
    Press(PSBTN_NEXT);

    ASSERT_TRUE(OnPage(program, IDC_INTERFACE_LIST));
    SaveScreenshot(sheet_, L"wizard-5-interfaces.png");
    Press(PSBTN_BACK);
    ASSERT_TRUE(OnPage(program, IDC_PLUGIN_AREA));  // back the way it came
    Press(PSBTN_NEXT);
    ASSERT_TRUE(OnPage(program, IDC_INTERFACE_LIST));
    Press(PSBTN_NEXT);

    ASSERT_TRUE(OnPage(program, IDC_EXECUTION_LIST));
    SaveScreenshot(sheet_, L"wizard-6-applications.png");
    Press(PSBTN_NEXT);

    // The plug-in holds the capture: nothing closes the wizard meanwhile.
    ASSERT_TRUE(OnPage(program, IDC_PROGRESS));
    HWND capture = Page();
    ASSERT_TRUE(program.WaitFor([&] { return ItemText(capture, IDC_PHASE) == L"Holding plug-in"; }));
    SaveScreenshot(sheet_, L"wizard-7-capturing.png");
    ::PostMessageW(sheet_, WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageW(sheet_, WM_COMMAND, IDCANCEL, 0);
    ::PostMessageW(sheet_, WM_SYSCOMMAND, SC_CLOSE, 0);
    ::PostMessageW(sheet_, WM_CLOSE, 0, 0);
    ::Sleep(1500);
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(::IsWindow(sheet_));

    ::SetEvent(hold_);
    ASSERT_TRUE(program.WaitFor([&] { return ItemText(capture, IDC_PHASE) == L"Successfully saved PC settings."; }));
    SaveScreenshot(sheet_, L"wizard-8-captured.png");
    Press(PSBTN_NEXT);
    ASSERT_TRUE(OnPage(program, IDC_BODY));
    SaveScreenshot(sheet_, L"wizard-9-completion.png");
    Press(PSBTN_FINISH);
    EXPECT_EQ(0u, program.Wait());
    EXPECT_FALSE(ReadBytes(program_->ConfigRoot() + L"Driven\\config.xml").empty());
    ::DeleteFileW((DesktopFolder() + L"\\Driven.lnk").c_str());
}

TEST_F(WizardProgramTest, ASavedConfigurationIsDeletedFromTheNamePage) {
    const std::wstring doomed = program_->ConfigRoot() + L"Doomed";
    ::CreateDirectoryW(doomed.c_str(), nullptr);
    WriteBytes(doomed + L"\\config.xml", "<Velostra version=\"1.2\" name=\"Doomed\" iconId=\"7\"/>");
    WriteBytes(doomed + L"\\Holder.data.xml", "old");

    Program program;
    Start(program);
    Press(PSBTN_NEXT);
    ASSERT_TRUE(OnPage(program, IDC_NAME));
    HWND list = ::GetDlgItem(Page(), IDC_CONFIGURATION_LIST);
    ASSERT_EQ(2, ::SendMessageW(list, LB_GETCOUNT, 0, 0));
    ::SendMessageW(list, LB_SETCURSEL, 1, 0);
    ::SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(IDC_CONFIGURATION_LIST, LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(L"Doomed", ItemText(Page(), IDC_NAME));
    SaveScreenshot(sheet_, L"wizard-2-overwrite.png");

    ::PostMessageW(list, WM_COMMAND, ID_DELETE_CONFIGURATION, 0);
    HWND question = nullptr;
    ASSERT_TRUE(program.WaitFor([&] {
        question = nullptr;
        for (HWND found = ::FindWindowExW(nullptr, nullptr, L"#32770", L"Velostra 4"); found != nullptr;
             found = ::FindWindowExW(nullptr, found, L"#32770", L"Velostra 4")) {
            if (found != sheet_) {
                question = found;
            }
        }
        return question != nullptr;
    }));
    ::PostMessageW(question, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(program.WaitFor([&] { return ::SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(doomed.c_str()));
    // Back to new settings.
    EXPECT_EQ(L"Home settings", ItemText(Page(), IDC_NAME));
    ::PostMessageW(sheet_, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.Wait());
}

// A left click on a saved configuration's menu marker opens its menu; after
// the menu the click selects that configuration as any click on the list
// does, so the page turns to overwriting it.
TEST_F(WizardProgramTest, AClickOnTheMenuMarkerOpensTheMenuAndThePageThenShowsThatConfiguration) {
    const std::wstring marked = program_->ConfigRoot() + L"Marked";
    ::CreateDirectoryW(marked.c_str(), nullptr);
    WriteBytes(marked + L"\\config.xml", "<Velostra version=\"1.2\" name=\"Marked\" iconId=\"6\"/>");
    const std::wstring shortcut = DesktopFolder() + L"\\Marked.lnk";
    ::DeleteFileW(shortcut.c_str());
    const ShortcutRemover remover{shortcut};

    Program program;
    Start(program);
    Press(PSBTN_NEXT);
    ASSERT_TRUE(OnPage(program, IDC_NAME));
    ASSERT_TRUE(program.WaitFor([&] { return ItemText(Page(), IDC_NAME) == L"Home settings"; }));
    HWND list = ::GetDlgItem(Page(), IDC_CONFIGURATION_LIST);
    ASSERT_EQ(2, ::SendMessageW(list, LB_GETCOUNT, 0, 0));
    RECT client{};
    RECT item{};
    ::GetClientRect(list, &client);
    ASSERT_NE(LB_ERR, ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item)));
    const LPARAM marker = MAKELPARAM(client.right - 10, (item.top + item.bottom) / 2);

    // The menu's first command, the desktop shortcut, is chosen (the menu of
    // another process cannot be read here; the shortcut tells it ran).
    ShownPopupMenu shown;
    std::thread chooser = ChooseFirstPopupMenuItem(shown);
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, marker);
    chooser.join();
    ASSERT_TRUE(shown.found);
    ASSERT_TRUE(program.WaitFor([&] { return ::GetFileAttributesW(shortcut.c_str()) != INVALID_FILE_ATTRIBUTES; }));

    ::PostMessageW(list, WM_LBUTTONUP, 0, marker);
    EXPECT_TRUE(program.WaitFor([&] { return ItemText(Page(), IDC_NAME) == L"Marked"; })) << ItemText(Page(), IDC_NAME);
    EXPECT_EQ(1, ::SendMessageW(list, LB_GETCURSEL, 0, 0));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Page(), IDC_NAME)));

    ::PostMessageW(sheet_, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.Wait());
}

const wchar_t kRemoteAssistance[] = L"Tanglemoor.RemoteAssistance";

// The remote-assistance page's edits and the settings they show.
const struct {
    const wchar_t* key;
    int control;
} kSmtpEdits[] = {
    {L"SmtpServer", 201}, {L"SmtpPort", 202}, {L"SmtpAccount", 203}, {L"SmtpPassword", 204},
    {L"SendFrom", 206},   {L"SendTo", 205},   {L"Contact", 209},
};

using Settings = std::map<std::wstring, std::wstring>;

// The values a config.xml holds for one plug-in item.
Settings StoredValues(const std::wstring& path, const std::wstring& pluginId) {
    DOMDocument document;
    document.Load(path);
    Settings values;
    for (const DOMElement& value : document.GetDocumentElement().SelectNodes(
             L"VelostraPlugin/Plugin[@pluginId='" + pluginId + L"']/Configuration")) {
        values[value.GetAttribute(L"name")] = value.GetAttribute(L"value");
    }
    return values;
}

// A message of an installed plug-in as its definition words it.
std::wstring DefinitionText(const std::wstring& definition, const std::wstring& key) {
    DOMDocument document;
    document.Load(definition);
    return document.SelectSingleNode(L"/Plugin/Module/Parameter[@name='" + key + L"']").GetAttribute(L"value");
}

// A plug-in's page placed on the wizard page: the child window that holds
// the control.
HWND PluginPageWith(HWND wizardPage, int controlId) {
    for (HWND child = ::GetWindow(wizardPage, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgItem(child, controlId) != nullptr) {
            return child;
        }
    }
    return nullptr;
}

void ExpectShown(HWND page, const Settings& expected) {
    for (const auto& edit : kSmtpEdits) {
        EXPECT_EQ(expected.at(edit.key), ItemText(page, edit.control)) << Utf8(edit.key);
    }
}

// Overwriting saved configurations that hold the remote-assistance item:
// the plug-in's page shows the one picked last, however the user went back
// and forth, and a stored password the plug-in cannot read (protected by
// another user or on another PC) is left empty with the plug-in's own
// request, in the wizard's message area, to type it again.
TEST_F(WizardProgramDriver, TheRemoteAssistancePageShowsThePickedConfigurationAndAsksAgainForAnUnreadablePassword) {
    ComApartmentGuard com;
    ASSERT_TRUE(SUCCEEDED(com.Initialize(COINIT_APARTMENTTHREADED)));
    program_->InstallPlugin(kRemoteAssistance);
    ASSERT_FALSE(HasFatalFailure());
    const Settings alpha = {{L"SmtpServer", L"mail.alpha.example"}, {L"SmtpPort", L"2525"},
                            {L"SmtpAccount", L"alpha-user"},        {L"SmtpPassword", L"DPAPI:c2VjcmV0IGJsb2I="},
                            {L"SendFrom", L"pc@alpha.example"},     {L"SendTo", L"helper@alpha.example"},
                            {L"Contact", L"+1 555 0101"}};
    const std::wstring bravoPassword = L"bravo-pa55";
    const Settings bravo = {{L"SmtpServer", L"smtp.bravo.example"}, {L"SmtpPort", L"587"},
                            {L"SmtpAccount", L"bravo-user"},        {L"SmtpPassword", SmtpSettings::Protect(bravoPassword)},
                            {L"SendFrom", L"pc@bravo.example"},     {L"SendTo", L"desk@bravo.example"},
                            {L"Contact", L"+1 555 0202"}};
    const std::wstring alphaPath = program_->SaveConfiguration(L"Alpha", 6, kRemoteAssistance, alpha);
    const std::wstring bravoPath = program_->SaveConfiguration(L"Bravo", 7, kRemoteAssistance, bravo);
    const std::string alphaBytes = ReadBytes(alphaPath);
    const ShortcutRemover remover{DesktopFolder() + L"\\Bravo.lnk"};
    const std::wstring unreadable = FormatPrintf(
        DefinitionText(program_->Folder() + L"\\plugins\\Tanglemoor.RemoteAssistance\\plugin.xml", L"SystemError")
            .c_str(),
        L"CryptUnprotectData");

    Program program;
    Start(program);
    ASSERT_TRUE(OnPage(program, IDC_TITLE));
    Press(PSBTN_NEXT);

    // From the name page, a click on the saved configuration, to its
    // plug-in's page: picking it ticks the items it holds, here the plug-in.
    HWND smtp = nullptr;
    const auto pickAndGoOn = [&](int line, const std::wstring& name) {
        if (!OnPage(program, IDC_NAME)) {
            return ::testing::AssertionFailure() << "no name page";
        }
        HWND list = ::GetDlgItem(Page(), IDC_CONFIGURATION_LIST);
        RECT item{};
        ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&item));
        const LPARAM point = MAKELPARAM(item.left + 40, (item.top + item.bottom) / 2);
        ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::PostMessageW(list, WM_LBUTTONUP, 0, point);
        if (!program.WaitFor([&] { return ItemText(Page(), IDC_NAME) == name; })) {
            return ::testing::AssertionFailure() << Utf8(name) << " not picked";
        }
        Press(PSBTN_NEXT);
        if (!OnPage(program, IDC_OPTION_LIST)) {
            return ::testing::AssertionFailure() << "no item page";
        }
        Press(PSBTN_NEXT);
        if (!OnPage(program, IDC_PLUGIN_AREA) || !program.WaitFor([&] {
                smtp = PluginPageWith(Page(), 201);
                return smtp != nullptr && ::IsWindowVisible(smtp);
            })) {
            return ::testing::AssertionFailure() << "no remote-assistance page";
        }
        return ::testing::AssertionSuccess();
    };

    ASSERT_TRUE(pickAndGoOn(1, L"Alpha"));
    SaveScreenshot(sheet_, L"wizard-4-remote-assistance-unreadable-password.png");
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(Page(), IDC_MESSAGE_ICON)));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(Page(), IDC_MESSAGE_TEXT)));
    EXPECT_EQ(unreadable, ItemText(Page(), IDC_MESSAGE_TEXT));
    Settings shown = alpha;
    shown[L"SmtpPassword"].clear();
    ExpectShown(smtp, shown);

    Press(PSBTN_BACK);
    ASSERT_TRUE(OnPage(program, IDC_OPTION_LIST));
    Press(PSBTN_BACK);
    ASSERT_TRUE(pickAndGoOn(2, L"Bravo"));
    shown = bravo;
    shown[L"SmtpPassword"] = bravoPassword;
    ExpectShown(smtp, shown);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Page(), IDC_MESSAGE_TEXT)));

    // No interface or application item: the capture follows.
    Press(PSBTN_NEXT);
    ASSERT_TRUE(OnPage(program, IDC_PROGRESS));
    HWND capture = Page();
    ASSERT_TRUE(program.WaitFor([&] { return ItemText(capture, IDC_PHASE) == L"Successfully saved PC settings."; }))
        << Utf8(ItemText(capture, IDC_PHASE)) << " " << Utf8(ItemText(capture, IDC_MESSAGE_TEXT));
    Press(PSBTN_NEXT);
    ASSERT_TRUE(OnPage(program, IDC_BODY));
    Press(PSBTN_FINISH);
    EXPECT_EQ(0u, program.Wait());

    EXPECT_EQ(alphaBytes, ReadBytes(alphaPath));
    Settings stored = StoredValues(bravoPath, kRemoteAssistance);
    EXPECT_EQ(bravoPassword, SmtpSettings::Unprotect(stored[L"SmtpPassword"])) << Utf8(stored[L"SmtpPassword"]);
    stored.erase(L"SmtpPassword");
    Settings expected = bravo;
    expected.erase(L"SmtpPassword");
    EXPECT_EQ(expected, stored);
}

}  // namespace
}  // namespace velostra::test
