// The program's start-up failures, the label's font and the completion
// page's warning, without the wizard's windows.
#include <winsock2.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "ErrorLogTail.h"
#include "foundation/ErrorLog.h"
#include "WizardTestSupport.h"
#include "wizard/CLabel.h"
#include "wizard/CWizardSession.h"
#include "wizard/CwizardApp.h"
#include "wizard/ExteriorPages.h"

using namespace velostra;
using namespace velostra::ui;
using namespace velostra::ui::wizard;
using velostra::test::WizardProgram;

namespace {

// COM security already set by someone else in the process.
class SetTooLate : public velostra::app::ComSecurity {
public:
    // Fails the way a process does whose COM security was already set elsewhere; this HRESULT
    // shows up as 80010119 in the expected log line.
    HRESULT Initialize() override { return RPC_E_TOO_LATE; }
};

// The program on a fresh thread, as its own main thread would run it.
int RunApp(CwizardApp& app) {
    int code = 0;
    // The join makes Run finish on its own thread before code is read, so the lambda's capture by
    // reference stays valid.
    std::thread([&] { code = app.Run(); }).join();
    return code;
}

TEST(WizardStartupTest, COMSecuritySetTooLateEndsTheProgramAfterOneLogLineAndTheMessage) {
    WizardProgram program(L"wizard-startup");
    velostra::test::ErrorLogTail log = velostra::test::ProcessLogTail();
    int shown = 0;
    SetTooLate security;
    // The callback stands in for the message to the user and counts how often it is shown.
    CwizardApp app(security, [&] { ++shown; });
    EXPECT_EQ(-1, RunApp(app));
    EXPECT_EQ(1, shown);
    // The failure must leave exactly one log line, and Run must return -1.
    EXPECT_EQ(std::vector<std::wstring>{L"CwizardApp::InitInstance: CoInitializeSecurity() failed. [HRESULT:80010119]"},
              log.Entries());
}

TEST(WizardStartupTest, AnErrorWhileStartingTheWizardIsToldAndEndsTheProgramWithoutEscaping) {
    WizardProgram program(L"wizard-startup-error");
    // A plug-in whose VelostraLib.dll is missing cannot get a site: the
    // session's start throws.
    program.AddPlugin({L"Lonely", L"NORMAL", L"Lonely", false, {}});
    ::DeleteFileW((program.Folder() + L"\\VelostraLib.dll").c_str());
    velostra::test::ErrorLogTail log = velostra::test::ProcessLogTail();
    int shown = 0;
    CwizardApp app(velostra::app::ComSecurity::System(), [&] { ++shown; });
    EXPECT_EQ(-1, RunApp(app));
    EXPECT_EQ(1, shown);
    ASSERT_EQ(1u, log.Entries().size()) << velostra::test::Utf8(log.NewText());
    // A find result of 0 means the single entry starts with this prefix; the exception text after
    // the bracket is not checked.
    EXPECT_EQ(0u, log.Entries()[0].find(L"CwizardApp::InitInstance: Exception occured. ["));
}

TEST(LabelTest, FontFollowsSizeStyleAndResolution) {
    LOGFONTW base{};
    base.lfHeight = -12;
    base.lfWeight = FW_NORMAL;
    const struct {
        int points;
        int style;
        int dpi;
        LONG height;
        LONG weight;
        BYTE italic;
    } cases[] = {
        {14, CLabel::BoldItalic, 144, -28, FW_BOLD, TRUE},
        {9, CLabel::Italic, 96, -12, FW_NORMAL, TRUE},
        {9, CLabel::Bold, 96, -12, FW_BOLD, FALSE},
        {9, CLabel::Normal, 120, -15, FW_NORMAL, FALSE},
    };
    for (const auto& c : cases) {
        // The height is -(points × dpi / 72), whatever the base height: 14 × 144 / 72 = 28 gives
        // -28, 9 × 96 / 72 = 12 gives -12, and 9 × 120 / 72 = 15 gives -15; the width is always
        // left at 0.
        const LOGFONTW font = CLabel::MakeFont(base, c.points, c.style, ScreenDpi(c.dpi, c.dpi));
        EXPECT_EQ(c.height, font.lfHeight);
        EXPECT_EQ(0, font.lfWidth);
        EXPECT_EQ(c.weight, font.lfWeight);
        EXPECT_EQ(c.italic, font.lfItalic);
    }
}

class CompletionTest : public velostra::test::WizardTest {};

TEST_F(CompletionTest, WarnsOnlyWhenAnItemNeedingAdministratorRightsWasCaptured) {
    WizardProgram program(L"wizard-completion");
    CWizardThread job;
    CWizardSession session(&job);
    session.SetItemSelected(Desktop, true);
    EXPECT_FALSE(CCompletionPage::NeedsAdministrator(session));
    // ClearItemChoices runs before each pick, so each of these four items has to trigger the
    // warning on its own, unlike Desktop.
    for (SettingItem item : {NetworkDatabase, NetworkInterface, Domain, SharedResource}) {
        session.ClearItemChoices();
        session.SetItemSelected(item, true);
        EXPECT_TRUE(CCompletionPage::NeedsAdministrator(session)) << item;
    }
}

}  // namespace
