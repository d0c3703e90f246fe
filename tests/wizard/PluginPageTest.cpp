// The plug-in page without its wizard window: test plug-ins whose pages are
// real child windows and whose Apply answers as their definitions say.
#include <gtest/gtest.h>

#include "WizardTestSupport.h"
#include "core/plugin/Plugin.h"
#include "foundation/StringUtil.h"
#include "wizard/CWizardSession.h"
#include "wizard/PluginPageSequence.h"
#include "wizard/WizardResources.h"

using namespace velostra;
using namespace velostra::ui::wizard;
using velostra::test::WizardProgram;

namespace {

// Records what the page sequence asks of its view: the name of each plug-in whose header is shown,
// in order, the last message, and whether a message is showing.
class RecordingView : public IPluginPageView {
public:
    void ShowPluginHeader(const core::Plugin& plugin) override { headers.push_back(plugin.GetName()); }
    void ShowMessage(const PageMessage& message) override {
        shown = message;
        visible = true;
    }
    void HideMessage() override { visible = false; }

    std::vector<std::wstring> headers;
    PageMessage shown;
    bool visible = false;
};

class PluginPageTest : public velostra::test::WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        program_ = std::make_unique<WizardProgram>(L"wizard-plugin-page");
        // A has two pages and B and C one each. The page windows are titled from PageTitle and the
        // page number ("A 1", "A 2", …), as VisiblePage reads them.
        program_->AddPlugin({L"A", L"NORMAL", L"Plug-in A", false, {{L"Pages", L"2"}, {L"PageTitle", L"A"}}});
        program_->AddPlugin({L"B", L"NORMAL", L"Plug-in B", false, {{L"Pages", L"1"}, {L"PageTitle", L"B"}}});
        program_->AddPlugin({L"C", L"NORMAL", L"Plug-in C", false, {{L"Pages", L"1"}, {L"PageTitle", L"C"}}});
        // Pages that refuse their input: S_FALSE, S_FALSE after a prompt, a failure.
        program_->AddPlugin({L"R1", L"NORMAL", L"R1", false, {{L"Pages", L"1"}, {L"PageTitle", L"R1"},
                                                             {L"Page1.Apply", L"1"}}});
        // R2's prompt text is the one the second case below expects to see in the page's warning.
        program_->AddPlugin({L"R2", L"NORMAL", L"R2", false, {{L"Pages", L"1"}, {L"PageTitle", L"R2"},
                                                             {L"Page1.Apply", L"1"},
                                                             {L"Page1.Prompt", L"Port 0 is no port."}}});
        program_->AddPlugin({L"R3", L"NORMAL", L"R3", false, {{L"Pages", L"1"}, {L"PageTitle", L"R3"},
                                                             {L"Page1.Apply", L"80004005"}}});
        // Only A and B are chosen. C and the R plug-ins exist but are not selected until a test
        // picks them.
        session_ = std::make_unique<CWizardSession>(&job_);
        session_->SetPluginSelected(L"A", true);
        session_->SetPluginSelected(L"B", true);

        parent_ = CreateWindowExW(0, L"STATIC", L"plug-in page area", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(nullptr, parent_);
        // The sequence is built after the parent window, because Create places the page windows
        // inside that rectangle of it.
        sequence_ = std::make_unique<PluginPageSequence>(*session_, view_);
        sequence_->Create(parent_, RECT{5, 5, 395, 150});
    }

    void TearDown() override {
        // The sequence goes first, then its parent window, then the session it refers to, then the
        // program.
        sequence_.reset();
        DestroyWindow(parent_);
        session_.reset();
        program_.reset();
    }

    // The title of the one page window that is visible; "" when none, "?" when several.
    std::wstring VisiblePage() const {
        std::wstring visible;
        // The first visible child sets the title and any later visible one turns the answer into
        // "?". A test that expects a single title therefore fails when two pages show at once.
        for (HWND child = GetWindow(parent_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if ((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0) {
                wchar_t text[64] = {};
                // Titles are read into 64 characters. That is ample for names such as "A 1".
                GetWindowTextW(child, text, 64);
                visible = visible.empty() ? std::wstring(text) : L"?";
            }
        }
        return visible;
    }

    int PageWindowCount() const {
        int count = 0;
        for (HWND child = GetWindow(parent_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            ++count;
        }
        return count;
    }

    core::Plugin* PluginNamed(const std::wstring& id) const {
        for (const auto& plugin : session_->GetPlugins()) {
            // Entries of the session's plug-in list are checked for null before use.
            if (plugin && plugin->GetPluginId() == id) {
                return plugin.get();
            }
        }
        return nullptr;
    }

    std::unique_ptr<WizardProgram> program_;
    CWizardThread job_;
    std::unique_ptr<CWizardSession> session_;
    HWND parent_ = nullptr;
    RecordingView view_;
    std::unique_ptr<PluginPageSequence> sequence_;
};

TEST_F(PluginPageTest, NextShowsEachChosenPluginsPagesInTurnAndBackComesTheSameWay) {
    // 7 = A's two pages plus one each for B, C, R1, R2 and R3. The pages are created whether their
    // plug-in is chosen or not.
    EXPECT_EQ(7, PageWindowCount());  // every usable plug-in's pages exist, hidden
    EXPECT_EQ(L"", VisiblePage());

    sequence_->OnSetActive();
    EXPECT_EQ(L"A 1", VisiblePage());
    // -1 keeps the sheet on the plug-in page, while the sequence switches to its next child page
    // itself.
    EXPECT_EQ(-1, sequence_->OnWizardNext());
    EXPECT_EQ(L"A 2", VisiblePage());
    EXPECT_EQ(-1, sequence_->OnWizardNext());
    EXPECT_EQ(L"B 1", VisiblePage());
    // After B's last page, Next hands over the following sheet page and hides every plug-in page.
    // IDD_SET_PLUGIN is recorded once, not once per plug-in page.
    EXPECT_EQ(IDD_GET_CONFIG, sequence_->OnWizardNext());  // C is not chosen
    EXPECT_EQ(L"", VisiblePage());
    EXPECT_EQ(std::vector<int>{IDD_SET_PLUGIN}, session_->GetHistory());
    EXPECT_TRUE(session_->IsForward());

    // Back from the following page shows B again, then A2, A1.
    session_->PopPage();
    sequence_->OnSetActive();
    EXPECT_EQ(L"B 1", VisiblePage());
    EXPECT_EQ(-1, sequence_->OnWizardBack());
    EXPECT_EQ(L"A 2", VisiblePage());
    EXPECT_EQ(-1, sequence_->OnWizardBack());
    EXPECT_EQ(L"A 1", VisiblePage());
    // IDD_SET_OPTION stands for the page that led here. Back from the first page of the first
    // plug-in returns it and clears the forward direction.
    session_->PushPage(IDD_SET_OPTION);
    EXPECT_EQ(IDD_SET_OPTION, sequence_->OnWizardBack());
    EXPECT_EQ(L"", VisiblePage());
    EXPECT_FALSE(session_->IsForward());
    // Six headers: A 1 and A 2 forward, B 1, B 1 again on reactivation, then A 2 and A 1 backward.
    // Leaving for IDD_GET_CONFIG adds none.
    EXPECT_EQ((std::vector<std::wstring>{L"Plug-in A", L"Plug-in A", L"Plug-in B", L"Plug-in B", L"Plug-in A",
                                         L"Plug-in A"}),
              view_.headers);
}

TEST_F(PluginPageTest, ARefusedApplyKeepsThePageWithThePluginsTextOrTheGeneralOne) {
    const struct {
        const wchar_t* plugin;
        std::wstring expected;
    } cases[] = {
        {L"R1", LoadResourceString(IDS_ILLEGAL_SETTING)},  // S_FALSE
        {L"R2", L"Port 0 is no port."},                     // S_FALSE with the plug-in's own text
        {L"R3", LoadResourceString(IDS_ILLEGAL_SETTING)},  // an error answer
    };
    // With A and B unchosen, each case runs with exactly one refusing plug-in.
    session_->SetPluginSelected(L"A", false);
    session_->SetPluginSelected(L"B", false);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.plugin, c.plugin + wcslen(c.plugin)));
        // The old sequence is destroyed before view_ is replaced and a new sequence is built on
        // it. Each case therefore starts with no header or message recorded.
        sequence_.reset();
        session_->SetPluginSelected(c.plugin, true);
        view_ = RecordingView();
        sequence_ = std::make_unique<PluginPageSequence>(*session_, view_);
        sequence_->Create(parent_, RECT{0, 0, 300, 100});

        sequence_->OnSetActive();
        // A refused Apply keeps the same page showing with a warning. No history is recorded,
        // because the flow did not move on.
        EXPECT_EQ(-1, sequence_->OnWizardNext());
        EXPECT_EQ(std::wstring(c.plugin) + L" 1", VisiblePage());
        EXPECT_TRUE(view_.visible);
        EXPECT_EQ(MessageWarning, view_.shown.type);
        // R1 answers S_FALSE without text and R3 answers an error, so both fall back to
        // IDS_ILLEGAL_SETTING. R2's own prompt replaces that general text.
        EXPECT_EQ(c.expected, view_.shown.Resolve());
        EXPECT_TRUE(session_->GetHistory().empty());
        // Unchosen again, so the next case's sequence shows only its own plug-in.
        session_->SetPluginSelected(c.plugin, false);
    }
}

TEST_F(PluginPageTest, OnlyTheShownPluginsPromptsReachThePage) {
    sequence_->OnSetActive();
    sequence_->OnWizardNext();
    sequence_->OnWizardNext();  // B is shown
    ASSERT_EQ(L"B 1", VisiblePage());
    // Cleared, so only a prompt from here on can set it.
    view_.visible = false;
    // A's prompt is not passed on while B's page is the shown one.
    PluginNamed(L"A")->GetPluginConfiguration();  // A prompts while its page is hidden
    EXPECT_FALSE(view_.visible);
    PluginNamed(L"B")->GetPluginConfiguration();
    EXPECT_TRUE(view_.visible);

    // Left by Next: nobody is registered any more.
    EXPECT_EQ(IDD_GET_CONFIG, sequence_->OnWizardNext());
    view_.visible = false;
    PluginNamed(L"B")->GetPluginConfiguration();
    EXPECT_FALSE(view_.visible);
}

TEST_F(PluginPageTest, APluginTheCaptureTookIsNeitherShownNorTouched) {
    sequence_->OnSetActive();
    ASSERT_EQ(L"A 1", VisiblePage());
    // The capture takes A while its page is registered (the sheet closing
    // under it); the page must leave A alone from then on.
    std::unique_ptr<core::Plugin> taken;
    // TakePlugin works by position, so the loop looks for A's index.
    for (size_t i = 0; i < session_->GetPlugins().size(); ++i) {
        if (session_->GetPlugins()[i] && session_->GetPlugins()[i]->GetPluginId() == L"A") {
            taken = session_->TakePlugin(i);
        }
    }
    ASSERT_TRUE(taken);
    sequence_->Close();
    // Close removes every page window, including the pages of plug-ins that were never shown.
    EXPECT_EQ(0, PageWindowCount());  // every page deactivated
    // Not unregistered by the page: A still reaches it (A is not ours to touch).
    view_.visible = false;
    taken->GetPluginConfiguration();
    // The taken plug-in still reaches the view, because Close did not unregister it.
    EXPECT_TRUE(view_.visible);
    taken.reset();

    sequence_->OnSetActive();
    // Once A is gone, reactivation shows no plug-in.
    EXPECT_EQ(nullptr, sequence_->GetShownPlugin());
}

}  // namespace
