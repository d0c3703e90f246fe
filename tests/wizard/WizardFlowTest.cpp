// The wizard's decisions without windows: which page follows which, what a
// name may be and which name is proposed, and which items are ticked.
#include <gtest/gtest.h>

#include "WizardTestSupport.h"
#include "core/config/Configuration.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "foundation/StringUtil.h"
#include "wizard/CWizardSession.h"
#include "wizard/CWizardThread.h"
#include "wizard/NamePageModel.h"
#include "wizard/NameRules.h"
#include "wizard/OptionListModel.h"
#include "wizard/PageFlow.h"
#include "wizard/WizardResources.h"

using namespace velostra;
using namespace velostra::ui::wizard;
using velostra::test::TestPluginDefinition;
using velostra::test::WizardProgram;

namespace {

class WizardFlowTest : public velostra::test::WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        program_ = std::make_unique<WizardProgram>(L"wizard-flow");
    }
    void TearDown() override { program_.reset(); }

    std::unique_ptr<WizardProgram> program_;
};

// ---------------------------------------------------------------- page flow

struct Route {
    // The three flags choose what the route's pages see. pluginPages goes to the option page's
    // call, and the other two are stored as item choices.
    const char* name;
    bool pluginPages;
    bool interfaces;
    bool applications;
    // The pages Next leads through from the item page; 0 is "sheet order"
    // (from the applications page on to the progress page).
    std::vector<int> pages;
};

// Next from one of the deciding pages, as that page asks the flow.
int NextFrom(CWizardSession& session, int page, bool pluginPages) {
    // Each deciding page calls its own PageFlow function. Only the option page is told whether
    // plug-in pages exist; the others read the session.
    switch (page) {
        case IDD_SET_OPTION: return PageFlow::NextFromOptionPage(session, pluginPages);
        case IDD_SET_PLUGIN: return PageFlow::NextFromPluginPage(session);
        case IDD_SET_INTERFACE: return PageFlow::NextFromInterfacePage(session);
        case IDD_SET_EXECUTION: return PageFlow::NextFromExecutionPage(session);
    }
    // Returning IDD_GET_CONFIG ends the route loop instead of letting it spin on an unknown page.
    ADD_FAILURE() << "no deciding page " << page;
    return IDD_GET_CONFIG;
}

TEST_F(WizardFlowTest, EveryRouteGoesForwardThroughTheChosenPagesAndBackTheSameWay) {
    const Route routes[] = {
        {"nothing to ask", false, false, false, {IDD_SET_OPTION, IDD_GET_CONFIG}},
        {"interfaces", false, true, false, {IDD_SET_OPTION, IDD_SET_INTERFACE, IDD_GET_CONFIG}},
        {"applications", false, false, true, {IDD_SET_OPTION, IDD_SET_EXECUTION, 0}},
        {"interfaces and applications", false, true, true,
         {IDD_SET_OPTION, IDD_SET_INTERFACE, IDD_SET_EXECUTION, 0}},
        {"plug-in pages", true, false, false, {IDD_SET_OPTION, IDD_SET_PLUGIN, IDD_GET_CONFIG}},
        {"plug-in pages and applications", true, false, true, {IDD_SET_OPTION, IDD_SET_PLUGIN, IDD_SET_EXECUTION, 0}},
        {"everything", true, true, true,
         {IDD_SET_OPTION, IDD_SET_PLUGIN, IDD_SET_INTERFACE, IDD_SET_EXECUTION, 0}},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        CWizardThread job;
        CWizardSession session(&job);
        // Interfaces and applications are item choices in the session; plug-in pages are decided
        // only by the flag passed at the option page.
        session.SetItemSelected(NetworkInterface, route.interfaces);
        session.SetItemSelected(Execution, route.applications);

        std::vector<int> visited{IDD_SET_OPTION};
        int page = IDD_SET_OPTION;
        // A route ends at IDD_GET_CONFIG or at 0, sheet order after the applications page.
        while (page != IDD_GET_CONFIG && page != 0) {
            page = NextFrom(session, page, route.pluginPages);
            visited.push_back(page);
            // Every forward step sets the forward direction.
            EXPECT_TRUE(session.IsForward());
        }
        EXPECT_EQ(route.pages, visited);
        // Every deciding page visited was recorded, in order.
        const std::vector<int> deciding(route.pages.begin(), route.pages.end() - 1);
        EXPECT_EQ(deciding, session.GetHistory());

        // Standing on the last deciding page (its own Next not taken), Back
        // retraces the way to the item page.
        session.PopPage();
        // For "everything", Back returns interface, then plug-in, then option. For "nothing to
        // ask" the loop does not run, and the PopPage alone empties the history.
        for (size_t i = deciding.size() - 1; i > 0; --i) {
            EXPECT_EQ(deciding[i - 1], PageFlow::Back(session));
            EXPECT_FALSE(session.IsForward());
        }
        EXPECT_TRUE(session.GetHistory().empty());
    }
}

TEST_F(WizardFlowTest, BackWithNothingRecordedFollowsTheSheetOrder) {
    CWizardThread job;
    CWizardSession session(&job);
    // Forward is set first, to show that Back clears it even when nothing is recorded.
    session.SetForward(true);
    // 0 lets the sheet pick the previous page in its own order.
    EXPECT_EQ(0, PageFlow::Back(session));
    EXPECT_FALSE(session.IsForward());
}

TEST_F(WizardFlowTest, ChoicesNeverStoredReadAsNotChosen) {
    CWizardThread job;
    CWizardSession session(&job);
    // Only the printer choice was stored. Unknown items, plug-ins, interfaces and RAS entries read
    // as not chosen, or null.
    session.SetItemSelected(Printer, true);
    EXPECT_TRUE(session.IsItemSelected(Printer));
    EXPECT_FALSE(session.IsItemSelected(Plugins));
    EXPECT_FALSE(session.IsPluginSelected(L"Velostra.Nothing"));
    EXPECT_EQ(nullptr, session.FindInterfaceChoice(L"{00000001-0000-0000-0000-4E6574446576}"));
    EXPECT_FALSE(session.IsRasEntrySelected(L"VPN"));
    // Clearing the item choices resets the printer choice too.
    session.ClearItemChoices();
    EXPECT_FALSE(session.IsItemSelected(Printer));
}

// ---------------------------------------------------------------- names

TEST(NameRulesTest, RefusesWhatCannotNameOneConfigurationFolder) {
    const struct {
        const wchar_t* name;
        UINT refusal;
    } cases[] = {
        {L"Office", 0},
        {L"Mr. Smith", 0},             // a full stop inside is fine
        {L"Caf\u00e9 \u30FB 2", 0},    // the listed U+30FB is not refused
        {L"temporary", 0},
        {L"", IDS_ENTER_NAME},
        {L"a/b", IDS_INVALID_NAME},
        {L"a\\b", IDS_INVALID_NAME},
        {L"a:b", IDS_INVALID_NAME},
        {L"a*b", IDS_INVALID_NAME},
        {L"a?b", IDS_INVALID_NAME},
        {L"a\"b", IDS_INVALID_NAME},
        {L"a<b", IDS_INVALID_NAME},
        {L"a>b", IDS_INVALID_NAME},
        {L"a|b", IDS_INVALID_NAME},
        {L"Office.", IDS_INVALID_NAME},  // would land in the folder of "Office"
        {L"..", IDS_INVALID_NAME},
        {L"a\tb", IDS_INVALID_NAME},
        {L"temp", IDS_INVALID_NAME},     // the scratch folder, emptied at every start
        {L"TEMP", IDS_INVALID_NAME},
        {L"Temp", IDS_INVALID_NAME},
    };
    // 0 means the name is accepted; anything else is the resource id of the refusal text. Any case
    // of "temp" is refused, but "temporary" passes.
    for (const auto& c : cases) {
        EXPECT_EQ(c.refusal, NameRules::Check(c.name)) << "[" << std::string(c.name, c.name + wcslen(c.name)) << "]";
    }
}

TEST(NameRulesTest, ProposesTheFirstNumberNoListedConfigurationBears) {
    EXPECT_EQ(L"Home settings", NameRules::Propose(L"Home settings", {}));
    // The base name is taken and "(1)" is taken, so the first free number is 2.
    EXPECT_EQ(L"Home settings(2)", NameRules::Propose(L"Home settings", {L"Home settings", L"Home settings(1)"}));
    // "(1)" is free, so it is proposed even though "(2)" is taken.
    EXPECT_EQ(L"Home settings(1)", NameRules::Propose(L"Home settings", {L"Home settings", L"Home settings(2)"}));
    // Exact comparison: another case is another name.
    EXPECT_EQ(L"Home settings", NameRules::Propose(L"Home settings", {L"home settings"}));
}

TEST(NameRulesTest, IconsAndTheirButtons) {
    const struct {
        int iconId;
        int button;
        UINT text;
    } cases[] = {{5, IDC_ICON_HOME, IDS_NAME_HOME},
                 {6, IDC_ICON_OFFICE, IDS_NAME_OFFICE},
                 {7, IDC_ICON_SCHOOL, IDS_NAME_SCHOOL},
                 {8, IDC_ICON_OUTDOOR, IDS_NAME_OUTDOOR}};
    // Icons 5 to 8 map to their buttons and name texts in both directions.
    for (const auto& c : cases) {
        EXPECT_EQ(c.button, NameRules::IconButtonOf(c.iconId));
        EXPECT_EQ(c.iconId, NameRules::IconIdOf(c.button));
        EXPECT_EQ(c.text, NameRules::NameTextOf(c.iconId));
    }
    // Icon id 0 falls back to the home button.
    EXPECT_EQ(IDC_ICON_HOME, NameRules::IconButtonOf(0));
}

class NamePageTest : public WizardFlowTest {
protected:
    void SetUp() override {
        WizardFlowTest::SetUp();
        session_ = std::make_unique<CWizardSession>(&job_);
        model_ = std::make_unique<NamePageModel>(*session_);
    }
    void TearDown() override {
        // The model was built on the session, so it is released first.
        model_.reset();
        session_.reset();
        WizardFlowTest::TearDown();
    }

    // A configuration held only in memory, with just a name and an icon. Nothing is written to
    // disk.
    std::unique_ptr<core::Configuration> Saved(const std::wstring& name, int iconId) {
        auto configuration = std::make_unique<core::Configuration>(GetTempFolderPath());
        configuration->SetName(name);
        configuration->SetIconId(iconId);
        return configuration;
    }

    CWizardThread job_;
    std::unique_ptr<CWizardSession> session_;
    std::unique_ptr<NamePageModel> model_;
};

TEST_F(NamePageTest, FirstActivationProposesTheHomeNameForNewSettings) {
    // Null selects new settings.
    model_->OnSelectConfiguration(nullptr);
    const NamePageModel::View& view = model_->GetView();
    EXPECT_EQ(L"Home settings", view.name);
    EXPECT_TRUE(view.nameEnabled);
    EXPECT_EQ(IDC_ICON_HOME, view.iconButton);
    EXPECT_EQ(static_cast<UINT>(IDS_SAVE_NEW), view.message.textId);
}

TEST_F(NamePageTest, AnotherIconReplacesOnlyANameTheUserDidNotType) {
    model_->SetListedNames({L"Office settings"});
    model_->OnSelectConfiguration(nullptr);
    // The shown name is passed back unchanged, so the model treats it as its own proposal and
    // replaces it. "Office settings" is listed, so the proposal becomes "(1)".
    model_->OnSelectIcon(IDC_ICON_OFFICE, model_->GetView().name);
    EXPECT_EQ(L"Office settings(1)", model_->GetView().name);
    EXPECT_EQ(6, model_->GetIconId());

    // "My place" is not the proposal, so it is kept while the icon still changes.
    model_->OnSelectIcon(IDC_ICON_SCHOOL, L"My place");
    EXPECT_EQ(L"My place", model_->GetView().name);
    EXPECT_EQ(IDC_ICON_SCHOOL, model_->GetView().iconButton);
    EXPECT_EQ(7, model_->GetIconId());
}

TEST_F(NamePageTest, OverwritingShowsTheSavedNameAndBackToNewSettingsProposesAgain) {
    std::unique_ptr<core::Configuration> saved = Saved(L"Home settings", 7);
    model_->SetListedNames({L"Home settings"});
    model_->OnSelectConfiguration(nullptr);
    // The saved configuration's name is shown and locked, its icon 7 selects the school button,
    // the overwrite message appears, and the session records it as the previous configuration.
    model_->OnSelectConfiguration(saved.get());
    EXPECT_EQ(L"Home settings", model_->GetView().name);
    EXPECT_FALSE(model_->GetView().nameEnabled);
    EXPECT_EQ(IDC_ICON_SCHOOL, model_->GetView().iconButton);
    EXPECT_EQ(static_cast<UINT>(IDS_OVERWRITE), model_->GetView().message.textId);
    EXPECT_EQ(saved.get(), session_->GetPreviousConfiguration());

    // "Home settings" is listed, so new settings propose "(1)". The icon returns to home and the
    // previous configuration is cleared.
    model_->OnSelectConfiguration(nullptr);
    EXPECT_EQ(L"Home settings(1)", model_->GetView().name);
    EXPECT_TRUE(model_->GetView().nameEnabled);
    EXPECT_EQ(IDC_ICON_HOME, model_->GetView().iconButton);
    EXPECT_EQ(nullptr, session_->GetPreviousConfiguration());
}

TEST_F(NamePageTest, NextStoresTheTrimmedNameIconAndDestinationOrStaysWithAWarning) {
    model_->OnSelectConfiguration(nullptr);
    // Outdoor, icon 8, is chosen before any name is typed.
    model_->OnSelectIcon(IDC_ICON_OUTDOOR, L"");
    // Spaces only trim to nothing, giving the enter-name warning. A slash, and "temp" in any case,
    // give the invalid-name warning. After these refusals the session still holds no name.
    EXPECT_FALSE(model_->OnWizardNext(L"   "));
    EXPECT_EQ(static_cast<UINT>(IDS_ENTER_NAME), model_->GetView().message.textId);
    EXPECT_EQ(MessageWarning, model_->GetView().message.type);
    EXPECT_FALSE(model_->OnWizardNext(L" Home/Office "));
    EXPECT_EQ(static_cast<UINT>(IDS_INVALID_NAME), model_->GetView().message.textId);
    EXPECT_FALSE(model_->OnWizardNext(L"tEmP"));
    EXPECT_TRUE(session_->GetName().empty());

    // Trimming removes the ASCII spaces, the tab and the ideographic space U+3000. The trimmed
    // name, icon 8 and the folder under the configuration root are then stored.
    ASSERT_TRUE(model_->OnWizardNext(L" \t Caf\u00e9 \u3000"));
    EXPECT_EQ(L"Caf\u00e9", model_->GetView().name);
    EXPECT_EQ(L"Caf\u00e9", session_->GetName());
    EXPECT_EQ(8, session_->GetIconId());
    EXPECT_EQ(program_->ConfigRoot() + L"Caf\u00e9", job_.GetDestinationFolder());
}

// ---------------------------------------------------------------- ticks

class OptionListTest : public WizardFlowTest {
protected:
    void SetUp() override {
        WizardFlowTest::SetUp();
        // A bootstrap plug-in, one with a page, one without, and one whose Initialize fails.
        program_->AddPlugin({L"Velostra.Boot", L"BOOTSTRAP", L"Boot", true, {}});
        program_->AddPlugin({L"Velostra.Paged", L"NORMAL", L"Paged", false, {{L"Pages", L"1"}}});
        program_->AddPlugin({L"Velostra.Plain", L"NORMAL", L"Plain", false, {}});
        program_->AddPlugin({L"Velostra.Broken", L"NORMAL", L"Broken", false, {{L"Initialize", L"fail"}}});
        session_ = std::make_unique<CWizardSession>(&job_);
    }
    void TearDown() override {
        session_.reset();
        WizardFlowTest::TearDown();
    }

    // The lines as "<item or id>:<ticked>", in list order.
    static std::vector<std::wstring> Ticks(const OptionListModel& model) {
        std::vector<std::wstring> ticks;
        // Item lines are keyed by item number and plug-in lines by id. "x" means ticked and "-"
        // unticked.
        for (const OptionLine& line : model.GetLines()) {
            ticks.push_back((line.pluginId.empty() ? std::to_wstring(line.item) : line.pluginId) +
                            (line.checked ? L":x" : L":-"));
        }
        return ticks;
    }

    static size_t IndexOf(const OptionListModel& model, const std::wstring& key) {
        for (size_t i = 0; i < model.GetLines().size(); ++i) {
            const OptionLine& line = model.GetLines()[i];
            if ((line.pluginId.empty() ? std::to_wstring(line.item) : line.pluginId) == key) {
                return i;
            }
        }
        // Index 0 keeps the test running after the recorded failure.
        ADD_FAILURE() << "no line";
        return 0;
    }

    CWizardThread job_;
    std::unique_ptr<CWizardSession> session_;
};

TEST_F(OptionListTest, LinesInListOrderWithTheFirstTicks) {
    OptionListModel model;
    model.Build(*session_, true);
    // The boot plug-in comes first, then items 0 to 7, then the normal plug-ins in Broken, Paged,
    // Plain order rather than the order they were added, and item 8 last. Items 1, 4, 5 and 6
    // start ticked.
    const std::vector<std::wstring> expected = {
        L"Velostra.Boot:-", L"0:-", L"1:x", L"2:-", L"3:-", L"4:x", L"5:x", L"6:x", L"7:-",
        L"Velostra.Broken:-", L"Velostra.Paged:-", L"Velostra.Plain:-", L"8:-"};
    EXPECT_EQ(expected, Ticks(model));
    const OptionLine& boot = model.GetLines()[0];
    // Only the boot line carries a shield.
    EXPECT_TRUE(boot.shield);
    EXPECT_EQ(L"Boot", boot.name);
    EXPECT_FALSE(model.GetLines()[IndexOf(model, L"Velostra.Plain")].shield);
    EXPECT_EQ(L"Network Interface", model.GetLines()[IndexOf(model, L"1")].name);
    // The first activation keeps these ticks.
    model.OnSetActive(*session_);
    EXPECT_EQ(expected, Ticks(model));
}

TEST_F(OptionListTest, WhatCannotBeUsedShowsWhyAndNeverTicks) {
    OptionListModel model;
    // With false, the printer line is unavailable and explains why.
    model.Build(*session_, false);
    const size_t printer = IndexOf(model, L"6");
    const size_t broken = IndexOf(model, L"Velostra.Broken");
    EXPECT_FALSE(model.GetLines()[printer].checked);
    EXPECT_FALSE(model.GetLines()[printer].available);
    EXPECT_EQ(LoadResourceString(IDS_PRINTER_MANAGED), model.GetLines()[printer].description);
    EXPECT_FALSE(model.GetLines()[broken].available);
    EXPECT_EQ(L"Failed to initialize this plugin.  (IPlugin::Initialize failed)",
              model.GetLines()[broken].description);
    // Toggling an unavailable line leaves it unticked.
    model.Toggle(printer);
    model.Toggle(broken);
    EXPECT_FALSE(model.GetLines()[printer].checked);
    EXPECT_FALSE(model.GetLines()[broken].checked);

    // A third toggle still does not tick it. Storing therefore chooses neither the printer, nor
    // the broken plug-in, nor the plug-in item.
    model.Toggle(broken);
    model.StoreChoices(*session_);
    EXPECT_FALSE(session_->IsItemSelected(Printer));
    EXPECT_FALSE(session_->IsPluginSelected(L"Velostra.Broken"));
    EXPECT_FALSE(session_->IsItemSelected(Plugins));
}

TEST_F(OptionListTest, ASavedConfigurationTicksExactlyWhatItHoldsAndNewSettingsTheUsualThree) {
    OptionListModel model;
    model.Build(*session_, true);
    core::Configuration saved(GetTempFolderPath());
    saved.EnableNetworkDatabaseWorker(true);
    saved.EnableExecutionWorker(true);
    saved.EnableVelostraPluginWorker(true);
    saved.GetVelostraPluginWorker()->AddPlugin(L"Velostra.Plain");

    // The saved configuration decides the ticks: exactly 0, 8 and Velostra.Plain, with every
    // default tick cleared.
    session_->SetPreviousConfiguration(&saved);
    model.OnSetActive(*session_);
    EXPECT_EQ((std::vector<std::wstring>{L"Velostra.Boot:-", L"0:x", L"1:-", L"2:-", L"3:-", L"4:-", L"5:-",
                                         L"6:-", L"7:-", L"Velostra.Broken:-", L"Velostra.Paged:-",
                                         L"Velostra.Plain:x", L"8:x"}),
              Ticks(model));

    // Back on the same configuration: the user's ticks stay.
    model.Toggle(IndexOf(model, L"7"));
    model.OnSetActive(*session_);
    EXPECT_TRUE(model.GetLines()[IndexOf(model, L"7")].checked);

    // New settings tick 1, 4 and 6. Item 5, ticked by Build, is not among them.
    session_->SetPreviousConfiguration(nullptr);
    model.OnSetActive(*session_);
    EXPECT_EQ((std::vector<std::wstring>{L"Velostra.Boot:-", L"0:-", L"1:x", L"2:-", L"3:-", L"4:x", L"5:-",
                                         L"6:x", L"7:-", L"Velostra.Broken:-", L"Velostra.Paged:-",
                                         L"Velostra.Plain:-", L"8:-"}),
              Ticks(model));
}

TEST_F(OptionListTest, NextStoresTheTicksAndAsksForThePluginPageOnlyForPluginsWithPages) {
    OptionListModel model;
    model.Build(*session_, true);
    // Item 1 starts ticked, so this toggle unticks it, and Plain becomes ticked. StoreChoices
    // answers false because Plain has no pages. The plug-in item is set because a plug-in is
    // ticked.
    model.Toggle(IndexOf(model, L"1"));
    model.Toggle(IndexOf(model, L"Velostra.Plain"));
    EXPECT_FALSE(model.StoreChoices(*session_));
    EXPECT_FALSE(session_->IsItemSelected(NetworkInterface));
    EXPECT_TRUE(session_->IsItemSelected(InternetOption));
    EXPECT_TRUE(session_->IsItemSelected(Plugins));
    EXPECT_TRUE(session_->IsPluginSelected(L"Velostra.Plain"));
    EXPECT_FALSE(session_->IsPluginSelected(L"Velostra.Paged"));

    model.Toggle(IndexOf(model, L"Velostra.Paged"));
    // Paged declares a page, so the plug-in page is now needed.
    EXPECT_TRUE(model.StoreChoices(*session_));

    // Unticking every plug-in leaves no plug-in item behind.
    model.Toggle(IndexOf(model, L"Velostra.Paged"));
    model.Toggle(IndexOf(model, L"Velostra.Plain"));
    EXPECT_FALSE(model.StoreChoices(*session_));
    EXPECT_FALSE(session_->IsItemSelected(Plugins));
}

}  // namespace
