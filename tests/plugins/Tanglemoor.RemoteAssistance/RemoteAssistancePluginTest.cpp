// The installed remote-assistance plug-in through the host: its page and
// capture, and a restore with stand-ins for msra.exe and tasklist.exe, the
// real ipconfig and the Python STARTTLS servers as the mail server.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RemoteAssistanceTestSupport.h"
#include "PluginPageHost.h"
#include "Screenshot.h"
#include "TestPaths.h"
#include "core/plugin/Plugin.h"
#include "foundation/ComApartmentGuard.h"
#include "plugins/Tanglemoor.RemoteAssistance/Base64.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace velostra::test {
namespace {

using core::Plugin;

// Closes the next "Velostra" message box of this process and keeps its text.
class MessageBoxDriver {
public:
    // Polls every 100 ms, at most 600 times (about a minute), for a dialog-class window with this
    // title. It collects the text of the first one found, dismisses it with IDOK and stops.
    MessageBoxDriver()
        : thread_([this] {
              for (int i = 0; i < 600 && !stop_; ++i) {
                  HWND box = FindWindowW(L"#32770", L"Velostra");
                  if (box != nullptr) {
                      EnumChildWindows(box, &MessageBoxDriver::CollectText, reinterpret_cast<LPARAM>(&text_));
                      PostMessageW(box, WM_COMMAND, IDOK, 0);
                      return;
                  }
                  Sleep(100);
              }
          }) {}
    // Joining here means the thread never outlives text_.
    ~MessageBoxDriver() { Text(); }

    // Setting stop_ makes a driver that saw no box quit at its next check, so Text returns an
    // empty string. The join comes before text_ is read, so the two threads never touch it at the
    // same time.
    std::wstring Text() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        return text_;
    }

private:
    // Appends the text of each Static child and returns TRUE so enumeration goes on. Each text is
    // cut at 511 characters.
    static BOOL CALLBACK CollectText(HWND child, LPARAM parameter) {
        wchar_t className[32] = L"";
        GetClassNameW(child, className, 32);
        if (_wcsicmp(className, L"Static") == 0) {
            wchar_t text[512] = L"";
            GetWindowTextW(child, text, 512);
            *reinterpret_cast<std::wstring*>(parameter) += text;
        }
        return TRUE;
    }

    std::atomic<bool> stop_{false};
    std::wstring text_;
    std::thread thread_;
};

// The user name is widened byte by byte, so it must be ASCII. The port comes from the suite's
// trusted TLS server. The %s and %d formats here produce the exact texts the tests expect, with
// Contact filled in. MailBody_3 starts with a dot so the mail check can see it doubled.
Plugin::ValueMap Parameters(const std::string& user) {
    return {{L"SmtpServer", L"localhost"},
            {L"SmtpPort", std::to_wstring(TlsServerPorts()["trusted"])},
            {L"SmtpAccount", std::wstring(user.begin(), user.end())},
            {L"SendFrom", L"client@example.com"},
            {L"SendTo", L"assistant@example.com"},
            {L"Contact", L"+1 555 0100"},
            {L"SmtpServerLabel", L"SMTP Server"},
            {L"SmtpPortLabel", L"Port"},
            {L"SmtpAuthLabel", L"SMTP Auth"},
            {L"SmtpAccountLabel", L"Account"},
            {L"SmtpPasswordLabel", L"Password"},
            {L"SmtpSendFromLabel", L"Client Email (From)"},
            {L"SmtpSendToLabel", L"Assistant Email (To)"},
            {L"ContactLabel", L"Assistant Phone Number"},
            {L"TestButtonLabel", L"Send Test"},
            {L"MailSubject", L"Help wanted"},
            {L"MailBody_1", L"Please help."},
            {L"MailBody_2", L"Call me on %s."},
            {L"MailBody_3", L".Thanks"},
            {L"MailCharset", L"windows-1252"},
            {L"SystemError", L"system call failed: %s"},
            {L"NowTesting", L"testing"},
            {L"LaunchedRemoteAssistance", L"already running"},
            {L"SendCompletion", L"mailed to %s"},
            {L"SendCompletionMessageBox", L"mailed; call %s"},
            {L"SendError", L"not mailed (%d: %s)"},
            {L"SendErrorMessageBox", L"not mailed; call %s"}};
}

// Builds the plug-in from the installed folder, with a private folder under the scratch directory.
// The library path is set before Initialize. Readiness is only an EXPECT, so the plug-in is
// returned even when it failed to initialize.
std::unique_ptr<Plugin> MakePlugin(const Plugin::ValueMap& parameters) {
    const std::wstring folder = ProgramDir() + L"\\plugins\\Tanglemoor.RemoteAssistance\\";
    auto plugin = std::make_unique<Plugin>(
        L"Tanglemoor.RemoteAssistance", core::PluginType::Normal, L"{509DE022-001C-4369-9758-C105FFA24C08}",
        folder + L"Tanglemoor.RemoteAssistance.dll", L"Remote Assistance", L"", L"", L"", false, parameters, L"",
        ScratchDir(L"ra-private") + L"\\");
    plugin->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
    plugin->Initialize();
    EXPECT_EQ(core::PluginStatus::Ready, plugin->GetStatus());
    return plugin;
}

// A plug-in holding what a saved configuration stored, to be the one that
// a capture replaces.
std::unique_ptr<Plugin> StoredPlugin(const Plugin::ValueMap& stored) {
    // Always built from the "client" parameters, with each stored pair then written as a
    // configuration value.
    auto plugin = MakePlugin(Parameters("client"));
    for (const auto& pair : stored) {
        plugin->SetConfigurationValue(pair.first, pair.second);
    }
    return plugin;
}

// The texts of that priority, in the order they came.
std::vector<std::wstring> Texts(const std::vector<core::PluginMessage>& messages, int priority) {
    std::vector<std::wstring> texts;
    for (const auto& message : messages) {
        if (message.priority == priority) {
            texts.push_back(message.text);
        }
    }
    return texts;
}

// Empty when no message has that priority, which lets tests assert that nothing was reported.
std::wstring LastMessage(const Plugin& plugin, int priority) {
    const std::vector<std::wstring> texts = Texts(plugin.GetMessages(), priority);
    return texts.empty() ? std::wstring() : texts.back();
}

// The plug-in's page shown the way the wizard shows it: created hidden
// first, then shown with the wizard listening, and left (Back or Next) by
// hiding it with the wizard no longer listening. The prompts made while it
// is shown are kept until this ends.
class ShownPage {
public:
    // The page is created and shown only when there is exactly one page. Otherwise page_ and
    // dialog_ stay null, Show and Leave do nothing, and the tests check Dialog() before using it.
    explicit ShownPage(Plugin& plugin) : plugin_(plugin) {
        EXPECT_EQ(1u, plugin.GetPages().size());
        if (plugin.GetPages().size() == 1) {
            page_ = plugin.GetPages()[0].Get();
            dialog_ = host_.Create(page_);
            Show();
        }
    }
    // Leaves first, hiding the page and dropping the observer, and only then deactivates it.
    ~ShownPage() {
        Leave();
        if (page_ != nullptr) {
            page_->Deactivate();
        }
    }
    ShownPage(const ShownPage&) = delete;
    ShownPage& operator=(const ShownPage&) = delete;

    // The observer is added before Show, so prompts raised while the page appears are recorded.
    // The listening_ flag prevents a second subscription on a repeated Show.
    void Show() {
        if (dialog_ != nullptr && !listening_) {
            cookie_ = plugin_.AddObserver(&prompts_);
            listening_ = true;
            EXPECT_TRUE(PluginPageHost::Show(page_));
        }
    }
    // The page is hidden before the observer is removed, and a second Leave does nothing.
    void Leave() {
        if (listening_) {
            EXPECT_TRUE(PluginPageHost::Hide(page_));
            plugin_.RemoveObserver(cookie_);
            listening_ = false;
        }
    }

    IPropertyPage* Page() const { return page_; }
    HWND Host() const { return host_.GetWindow(); }
    HWND Dialog() const { return dialog_; }
    std::vector<std::wstring> Prompts(int priority) const { return Texts(prompts_.messages, priority); }

private:
    Plugin& plugin_;
    MessageRecorder prompts_;
    // The cookie AddObserver returned, which is needed to remove that observer again.
    unsigned long cookie_ = 0;
    bool listening_ = false;
    PluginPageHost host_;
    IPropertyPage* page_ = nullptr;
    HWND dialog_ = nullptr;
};

// The page's seven edits, in the order of the settings keys.
const struct {
    const wchar_t* key;
    // Dialog control ID of each edit. 204 is the password edit the tests type into; the login
    // check box 210 and the test button 208 are not edits.
    int control;
} kSettingEdits[] = {
    {L"SmtpServer", 201}, {L"SmtpPort", 202}, {L"SmtpAccount", 203}, {L"SmtpPassword", 204},
    {L"SendFrom", 206},   {L"SendTo", 205},   {L"Contact", 209},
};

// The mail the trusted server received carries the login, the text, the
// stand-in's complete invitation and ipconfig's output.
void ExpectInvitationMailed(const std::string& user, const std::string& password) {
    // The user and the password base64-encoded on consecutive lines are the login exchange. They
    // show that the stored password was turned back into exactly what was typed.
    const std::string mail = TlsServerLog("trusted");
    EXPECT_THAT(mail, HasSubstr("[TLS]\n"));
    EXPECT_THAT(mail, HasSubstr(Base64Encode(user) + "\r\n" + Base64Encode(password) + "\r\n"))
        << "the password read back";
    EXPECT_THAT(mail, HasSubstr("X-Mailer: Velostra (Remote Assistance Plugin)\r\nX-Priority: 2 (High)\r\n"));
    // The body parts are joined by blank lines with the contact filled into %s, and the third
    // part's leading dot is doubled.
    EXPECT_THAT(mail, HasSubstr("Please help.\r\n\r\nCall me on +1 555 0100.\r\n\r\n..Thanks\r\n\r\n"));
    EXPECT_THAT(mail, HasSubstr("filename=\"invitation.msrcincident\""));
    // The stand-in's invitation, complete: its first line of 54 bytes.
    EXPECT_THAT(mail, HasSubstr("\r\n\r\n" +
                                Base64Encode(std::string("<?xml version=\"1.0\"?><UPLOADINFO TYPE=\"Escalated\"><UPLOADDATA RCTICKET")
                                                 .substr(0, 54)) +
                                "\r\n"));
    EXPECT_THAT(mail, HasSubstr("filename=\"ClientInfo.txt\""));
}

class RemoteAssistancePluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new TrustedTestRoot();
        tools_ = new SystemToolStandIns();
    }
    static void TearDownTestSuite() {
        delete tools_;
        delete root_;
    }
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
        tools_->Reset(L"ra-plugin-control");
    }
    // A test that leaves msra.exe running fails here.
    void TearDown() override { EXPECT_TRUE(tools_->StopRemoteAssistance()) << "msra.exe stand-in left running"; }

    // Captures what the page holds after the password was typed into it.
    Plugin::ValueMap CaptureWithPassword(const std::string& user, const std::wstring& password) {
        auto plugin = MakePlugin(Parameters(user));
        {
            ShownPage page(*plugin);
            if (page.Page() != nullptr) {
                SetDlgItemTextW(page.Dialog(), 204, password.c_str());
                // Only the first capture of the suite saves a screenshot.
                if (!screenshotTaken_) {
                    MSG message;
                    // Ten rounds of draining the message queue with 20 ms pauses give the page
                    // time to paint.
                    for (int i = 0; i < 10; ++i) {
                        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                            DispatchMessageW(&message);
                        }
                        Sleep(20);
                    }
                    SaveScreenshot(page.Host(), L"remote-assistance-page.png");
                    screenshotTaken_ = true;
                }
                EXPECT_EQ(S_OK, page.Page()->Apply());
            }
        }
        EXPECT_EQ(1, plugin->GetPluginConfiguration());
        return plugin->GetConfiguration();
    }

    // Applies the configuration to a fresh plug-in and returns its result. The plug-in is handed
    // back through the reference so its messages can be read afterwards.
    static int Restore(const std::string& user, const Plugin::ValueMap& configuration, std::unique_ptr<Plugin>& plugin) {
        plugin = MakePlugin(Parameters(user));
        for (const auto& pair : configuration) {
            plugin->SetConfigurationValue(pair.first, pair.second);
        }
        return plugin->SetPluginConfiguration();
    }

    static TrustedTestRoot* root_;
    static SystemToolStandIns* tools_;
    static bool screenshotTaken_;

private:
    ComApartmentGuard com_;
};

TrustedTestRoot* RemoteAssistancePluginTest::root_ = nullptr;
SystemToolStandIns* RemoteAssistancePluginTest::tools_ = nullptr;
bool RemoteAssistancePluginTest::screenshotTaken_ = false;

// The capture must store the password in DPAPI form without its plain text. A restore from it must
// then mail the invitation and leave Remote Assistance running.
TEST_F(RemoteAssistancePluginTest, TheStoredPasswordIsProtectedAndTheRestoreMailsTheInvitation) {
    const Plugin::ValueMap captured = CaptureWithPassword("client", L"pa55-w0rd");
    ASSERT_EQ(1u, captured.count(L"SmtpPassword"));
    EXPECT_EQ(0u, captured.at(L"SmtpPassword").find(L"DPAPI:"));
    EXPECT_EQ(std::wstring::npos, captured.at(L"SmtpPassword").find(L"pa55"));
    EXPECT_EQ(L"client", captured.at(L"SmtpAccount"));

    std::unique_ptr<Plugin> plugin;
    // The driver is created before Restore, so it is already polling while the restore waits on
    // its message box.
    MessageBoxDriver driver;
    EXPECT_EQ(1, Restore("client", captured, plugin));
    EXPECT_EQ(1u, RunningProcesses(L"msra.exe").size()) << "Remote Assistance did not stay open for the assistant";
    EXPECT_EQ(L"mailed; call +1 555 0100", driver.Text());
    EXPECT_EQ(L"mailed to assistant@example.com", LastMessage(*plugin, 0));
    ExpectInvitationMailed("client", "pa55-w0rd");
    EXPECT_THAT(tools_->Calls(), HasSubstr("\\msra.exe\" /saveasfile \""));
}

// Button 208 is Send Test. SendMessage with BM_CLICK returns only after the click has been
// handled, so everything below sees the finished send.
TEST_F(RemoteAssistancePluginTest, SendTestMailsWithoutMessageBoxesAndLeavesRemoteAssistanceOpen) {
    auto plugin = MakePlugin(Parameters("client"));
    ShownPage page(*plugin);
    ASSERT_NE(nullptr, page.Dialog());
    SetDlgItemTextW(page.Dialog(), 204, L"t3st-pa55");
    MessageBoxDriver driver;
    SendMessageW(GetDlgItem(page.Dialog(), 208), BM_CLICK, 0, 0);
    EXPECT_EQ(1u, RunningProcesses(L"msra.exe").size()) << "Remote Assistance did not stay open for the assistant";
    // Test mode must show no message box; the driver's empty text means none appeared within the
    // wait.
    EXPECT_EQ(L"", driver.Text()) << "a message box in test mode";
    // Priority 0 prompts arrive in order: the testing notice, then the completion.
    EXPECT_EQ((std::vector<std::wstring>{L"testing", L"mailed to assistant@example.com"}), page.Prompts(0));
    EXPECT_EQ(std::vector<std::wstring>(), page.Prompts(2));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page.Dialog(), 208)));
    ExpectInvitationMailed("client", "t3st-pa55");
}

// With no previous configuration, each edit shows the definition's parameter as given, including a
// plain password, and the login box is checked.
TEST_F(RemoteAssistancePluginTest, ANewConfigurationShowsTheDefinitionsDefaultsWithAPlainPassword) {
    Plugin::ValueMap parameters = Parameters("client");
    parameters[L"SmtpPassword"] = L"default pa55";
    auto plugin = MakePlugin(parameters);
    ShownPage page(*plugin);
    ASSERT_NE(nullptr, page.Dialog());
    for (const auto& edit : kSettingEdits) {
        EXPECT_EQ(parameters.at(edit.key), ItemText(page.Dialog(), edit.control)) << Narrow(edit.key);
    }
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page.Dialog(), 210));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page.Dialog(), 204)));
    EXPECT_EQ(std::vector<std::wstring>(), page.Prompts(2));
}

// For each unreadable password the page shows the stored fields, leaves only the password empty
// and reports the decryption failure once at priority 2. Typing a new password and applying it
// stores a fresh DPAPI value. The plug-in's own messages stay free of that error.
TEST_F(RemoteAssistancePluginTest, AStoredPasswordThatCannotBeReadIsAllThePageLeavesEmpty) {
    const Plugin::ValueMap stored = {{L"SmtpServer", L"mail.example.org"}, {L"SmtpPort", L"2525"},
                                     {L"SmtpAccount", L"olduser"},         {L"SendFrom", L"old@example.org"},
                                     {L"SendTo", L"helper@example.org"},   {L"Contact", L"+1 555 0199"}};
    // Another user's protected blob, and a password in another form.
    for (const wchar_t* password : {L"DPAPI:c2VjcmV0IGJsb2I=", L"c2VjcmV0"}) {
        SCOPED_TRACE(Narrow(password));
        Plugin::ValueMap unreadable = stored;
        unreadable[L"SmtpPassword"] = password;
        auto previous = StoredPlugin(unreadable);
        auto plugin = MakePlugin(Parameters("client"));
        plugin->SetPreviousConfiguration(previous.get());
        {
            ShownPage page(*plugin);
            ASSERT_NE(nullptr, page.Dialog());
            for (const auto& edit : kSettingEdits) {
                const auto value = stored.find(edit.key);
                // The stored map has no SmtpPassword key, so the password edit is expected empty.
                const std::wstring shown = value != stored.end() ? value->second : std::wstring();
                EXPECT_EQ(shown, ItemText(page.Dialog(), edit.control)) << Narrow(edit.key);
            }
            EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page.Dialog(), 210));
            EXPECT_EQ(std::vector<std::wstring>{L"system call failed: CryptUnprotectData"}, page.Prompts(2));

            SetDlgItemTextW(page.Dialog(), 204, L"typed again");
            EXPECT_EQ(S_OK, page.Page()->Apply());
        }
        ASSERT_EQ(1, plugin->GetPluginConfiguration());
        EXPECT_EQ(L"mail.example.org", plugin->GetConfiguration().at(L"SmtpServer"));
        EXPECT_EQ(0u, plugin->GetConfiguration().at(L"SmtpPassword").find(L"DPAPI:"));
        EXPECT_EQ(L"", LastMessage(*plugin, 2)) << "told once, on the page";
    }
}

// The wizard creates the page once and shows it each time the user comes to
// it; between two visits the user may pick another configuration to replace.
TEST_F(RemoteAssistancePluginTest, EachVisitShowsTheConfigurationBeingReplacedAndKeepsWhatWasTypedForIt) {
    // Each Show reloads the page from whichever previous configuration is set at that moment, or
    // from the defaults when it is null. Text typed stays only across a return to the same
    // configuration.
    const Plugin::ValueMap first = {{L"SmtpServer", L"mail.example.org"}, {L"SmtpPort", L"2525"},
                                    {L"SmtpAccount", L"olduser"},         {L"SmtpPassword", L"c2VjcmV0"},
                                    {L"SendFrom", L"old@example.org"},    {L"SendTo", L"helper@example.org"},
                                    {L"Contact", L"+1 555 0199"}};
    const Plugin::ValueMap second = {{L"SmtpServer", L"smtp.example.net"}, {L"SmtpPort", L"587"},
                                     {L"SmtpAccount", L""},                {L"SmtpPassword", L""},
                                     {L"SendFrom", L"me@example.net"},     {L"SendTo", L"desk@example.net"},
                                     {L"Contact", L"+44 20 7946 0000"}};
    const Plugin::ValueMap defaults = Parameters("client");
    // The password is passed separately because no stored password is ever shown.
    const auto expectShown = [](HWND dialog, const Plugin::ValueMap& values, const wchar_t* password) {
        for (const auto& edit : kSettingEdits) {
            const std::wstring shown = edit.control == 204 ? password : values.at(edit.key);
            EXPECT_EQ(shown, ItemText(dialog, edit.control)) << Narrow(edit.key);
        }
    };
    const std::wstring unreadable = L"system call failed: CryptUnprotectData";
    auto firstPlugin = StoredPlugin(first);
    auto secondPlugin = StoredPlugin(second);
    auto plugin = MakePlugin(defaults);
    plugin->SetPreviousConfiguration(firstPlugin.get());

    ShownPage page(*plugin);
    ASSERT_NE(nullptr, page.Dialog());
    expectShown(page.Dialog(), first, L"");
    SetDlgItemTextW(page.Dialog(), 209, L"typed");
    page.Leave();
    page.Show();
    EXPECT_EQ(L"typed", ItemText(page.Dialog(), 209)) << "back and forward to the same configuration";
    // The first configuration's password cannot be read, so each of its two visits adds one
    // priority 2 prompt.
    EXPECT_EQ((std::vector<std::wstring>{unreadable, unreadable}), page.Prompts(2)) << "told on each visit";
    EXPECT_EQ(S_OK, page.Page()->Apply());
    page.Leave();

    plugin->SetPreviousConfiguration(secondPlugin.get());
    page.Show();
    expectShown(page.Dialog(), second, L"");
    // The second configuration has an empty account, so the login box comes up unchecked.
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page.Dialog(), 210));
    page.Leave();

    plugin->SetPreviousConfiguration(nullptr);
    page.Show();
    expectShown(page.Dialog(), defaults, L"");
    page.Leave();

    plugin->SetPreviousConfiguration(secondPlugin.get());
    page.Show();
    expectShown(page.Dialog(), second, L"");
    EXPECT_EQ(S_OK, page.Page()->Apply());
    EXPECT_EQ((std::vector<std::wstring>{unreadable, unreadable}), page.Prompts(2)) << "only the first one's password";

    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    // The result matches the last configuration shown and applied exactly; the earlier visits
    // leave nothing behind.
    EXPECT_EQ(second, plugin->GetConfiguration());
}

// The trusted server refuses this login. The restore still returns 1, while the error and its code
// are reported at priority 2 and in the message box.
TEST_F(RemoteAssistancePluginTest, ARefusedLoginIsToldAndTheItemStillCountsAsDone) {
    const Plugin::ValueMap captured = CaptureWithPassword("wrong", L"nope");
    std::unique_ptr<Plugin> plugin;
    MessageBoxDriver driver;
    EXPECT_EQ(1, Restore("wrong", captured, plugin));
    EXPECT_EQ(L"not mailed; call +1 555 0100", driver.Text());
    EXPECT_EQ(L"not mailed (406: Bad login or password)", LastMessage(*plugin, 2));
}

TEST_F(RemoteAssistancePluginTest, NoMailWhenRemoteAssistanceAlreadyRunsOrThePasswordIsNotOurs) {
    const Plugin::ValueMap captured = CaptureWithPassword("client", L"pa55-w0rd");
    tools_->Steer(L"msra-running");
    std::unique_ptr<Plugin> plugin;
    EXPECT_EQ(0, Restore("client", captured, plugin));
    EXPECT_EQ(L"already running", LastMessage(*plugin, 2));

    Plugin::ValueMap foreign = captured;
    foreign[L"SmtpPassword"] = L"c2VjcmV0";
    EXPECT_EQ(0, Restore("client", foreign, plugin));
    EXPECT_EQ(L"system call failed: CryptUnprotectData", LastMessage(*plugin, 2));
    EXPECT_THAT(tools_->Calls(), Not(HasSubstr("msra.exe: ")));
}

// Unchecking 210 clears and disables both the account and password edits. Apply returns S_FALSE
// for port 0 and S_OK for 25, and the stored configuration keeps the emptied login and the
// accepted port.
TEST_F(RemoteAssistancePluginTest, UncheckingTheLoginEmptiesItAndABadPortKeepsThePage) {
    auto plugin = MakePlugin(Parameters("client"));
    {
        ShownPage page(*plugin);
        ASSERT_NE(nullptr, page.Dialog());
        HWND dialog = page.Dialog();
        SetDlgItemTextW(dialog, 204, L"secret");
        SendMessageW(GetDlgItem(dialog, 210), BM_CLICK, 0, 0);
        EXPECT_EQ(L"", ItemText(dialog, 203));
        EXPECT_EQ(L"", ItemText(dialog, 204));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 203)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 204)));

        SetDlgItemTextW(dialog, 202, L"0");
        EXPECT_EQ(S_FALSE, page.Page()->Apply()) << "the wizard stays on the page";
        SetDlgItemTextW(dialog, 202, L"25");
        EXPECT_EQ(S_OK, page.Page()->Apply());
    }

    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    EXPECT_EQ(L"", plugin->GetConfiguration().at(L"SmtpAccount"));
    EXPECT_EQ(L"", plugin->GetConfiguration().at(L"SmtpPassword"));
    EXPECT_EQ(L"25", plugin->GetConfiguration().at(L"SmtpPort"));
}

}  // namespace
}  // namespace velostra::test
