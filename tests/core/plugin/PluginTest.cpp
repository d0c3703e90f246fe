/*
 * Exercises the host-side Plugin wrapper against the scriptable TestPlugin double. Each test
 * builds a plug-in whose definition parameters script its answers, calls Initialize, and then
 * drives capture (GetPluginConfiguration) or restore (SetPluginConfiguration). It checks status,
 * stored pairs and XML, message lists, observers and the error log. Initialize has to run before
 * capture or restore, because it creates the site the double talks through. An ErrorLogWatch is
 * opened around the call under test, so NewText holds only that call's log lines.
 */
#include <comdef.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PluginHostTestSupport.h"
#include "TestPaths.h"
#include "core/plugin/Plugin.h"
#include "foundation/Exception.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using velostra::core::Plugin;
using velostra::core::PluginStatus;

namespace velostra::test {
namespace {

using PluginTest = PluginHostTest;

TEST_F(PluginTest, InitializeTakesThePagesOutOfTheSite) {
    // Pages=2 makes the double add two FakePage objects to the site's page collection during its
    // own Initialize.
    auto plugin = MakeTestPlugin({{L"Pages", L"2"}});
    plugin->Initialize();

    EXPECT_EQ(PluginStatus::Ready, plugin->GetStatus());
    EXPECT_EQ(2u, plugin->GetPages().size());
    Microsoft::WRL::ComPtr<IPluginPages> pages;
    ASSERT_EQ(S_OK, plugin->GetSite()->get_PluginPages(&pages));
    // Starting at -1 means a get_Count that writes nothing fails the check; 0 shows that the host
    // moved both pages out of the site's collection into its own list.
    long count = -1;
    pages->get_Count(&count);
    EXPECT_EQ(0, count);
}

TEST_F(PluginTest, InitializeFailureOfThePluginSetsStatusFiveAndTakesNoPages) {
    // The double adds its one page before answering E_FAIL, so the empty page list shows that a
    // failed Initialize discards pages already offered.
    auto plugin = MakeTestPlugin({{L"Pages", L"1"}, {L"Initialize", L"fail"}});
    plugin->Initialize();

    EXPECT_EQ(PluginStatus::InitializeFailed, plugin->GetStatus());
    EXPECT_TRUE(plugin->GetPages().empty());
}

TEST_F(PluginTest, ObjectCreationFailuresSetStatusFourAndLogWhy) {
    const std::wstring noEntry = TestPluginFolder() + L"NoEntry.dll";
    // Each case breaks a different step of object creation: a library without DllGetClassObject, a
    // ProgID that does not resolve, a CLSID with no class object, a missing file, and a library
    // whose dependency is missing. Every case must end in InstantiationFailed and log the shared
    // prefix plus its own reason.
    const struct {
        std::wstring modulePath;
        std::wstring classId;
        std::wstring logged;
    } cases[] = {
        {noEntry, kTestPluginClassId, L"Couldn't find DllGetClassObject() in " + noEntry},
        {L"", L"Velostra.NoSuchPlugin.1", L"Failed to get CLSID from 'Velostra.NoSuchPlugin.1'"},
        {L"", L"{0A1B2C3D-0000-4000-8000-000000000001}",
         L"Failed to get class object of [{0A1B2C3D-0000-4000-8000-000000000001}]"},
        {TestPluginFolder() + L"Missing.dll", kTestPluginClassId, L"Not found '" + TestPluginFolder() + L"Missing.dll'"},
        // A library whose own import is missing fails to load with 126.
        {TestPluginFolder() + L"NeedsMissing.dll", kTestPluginClassId,
         L"Not found '" + TestPluginFolder() + L"NeedsMissing.dll'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // A fresh watch per case keeps one case's log text out of the next case's check.
        ErrorLogWatch log;
        auto plugin = MakeTestPlugin({}, c.modulePath, c.classId);
        plugin->Initialize();

        EXPECT_EQ(PluginStatus::InstantiationFailed, plugin->GetStatus());
        EXPECT_THAT(log.NewText(), HasSubstr(L"<Plugin::Initialize> Failed to create Test plug-in plugin. ("));
        EXPECT_THAT(log.NewText(), HasSubstr(c.logged));
    }
}

TEST_F(PluginTest, AMissingLibraryMapsToNotFound) {
    try {
        // The thrown target is the requested library, not the dependency that failed to load, so
        // callers report the file they named.
        Plugin::CreateObject(TestPluginFolder() + L"NeedsMissing.dll", CLSID_NULL, IID_IUnknown);
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(TestPluginFolder() + L"NeedsMissing.dll", e.GetTarget());
    }
}

TEST_F(PluginTest, AMissingVelostraLibThrowsToTheCaller) {
    auto plugin = MakeTestPlugin({});
    // Pointing the library path at an empty scratch folder makes VelostraLib.dll missing. Unlike
    // object creation failures, this propagates as NotFoundException and leaves the status at
    // Ready.
    plugin->SetLibraryPath(ScratchDir(L"no-velostralib") + L"\\VelostraLib.dll");
    EXPECT_THROW(plugin->Initialize(), NotFoundException);
    EXPECT_EQ(PluginStatus::Ready, plugin->GetStatus());
}

TEST_F(PluginTest, AStatusOtherThanReadyIsNotInitialised) {
    auto plugin = MakeTestPlugin({});
    // Any status other than Ready makes Initialize do nothing, shown here by no site being
    // created.
    plugin->SetStatus(PluginStatus::WindowsNotSupported);
    plugin->Initialize();
    EXPECT_EQ(nullptr, plugin->GetSite());
}

TEST_F(PluginTest, CaptureKeepsNamedPairsAndTheVariablesReachThePlugin) {
    // Capture.A and Capture.B arrive as A and B. CaptureEmptyName makes the double store a pair
    // with an empty name, which the expected map shows is dropped.
    auto plugin = MakeTestPlugin({{L"Capture.A", L"1"}, {L"Capture.B", L"two"}, {L"CaptureEmptyName", L"lost"}});
    plugin->Initialize();
    // A pair set after Initialize but before capture survives alongside the captured ones.
    plugin->SetConfigurationValue(L"Old", L"kept");

    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    EXPECT_EQ((Plugin::ValueMap{{L"A", L"1"}, {L"B", L"two"}, {L"Old", L"kept"}}), plugin->GetConfiguration());
    // The locale and private-file prompts come from the double's capture and show that the site
    // supplies both values.
    EXPECT_THAT(MessageTexts(*plugin), Contains(L"locale=de"));
    EXPECT_THAT(MessageTexts(*plugin), Contains(L"prefix=C:\\x\\cfg\\Velostra.TestPlugin.data.xml"));
}

TEST_F(PluginTest, CaptureThatIsNotDoneTakesNothing) {
    // Result 0 or 2 with S_OK, and result 1 with a failing HRESULT, each count as a capture not
    // done: it returns 0 and keeps neither pairs nor XML. Only the failing HRESULT is logged,
    // written in hexadecimal.
    const struct {
        const wchar_t* result;
        const wchar_t* hresult;
        bool logged;
    } cases[] = {{L"0", L"0", false}, {L"2", L"0", false}, {L"1", L"80004005", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        auto plugin = MakeTestPlugin(
            {{L"Capture.A", L"1"}, {L"CaptureXml", L"<a/>"}, {L"GetResult", c.result}, {L"GetHResult", c.hresult}});
        plugin->Initialize();
        // Opened after Initialize, so only the capture's log lines are checked.
        ErrorLogWatch log;

        EXPECT_EQ(0, plugin->GetPluginConfiguration());
        EXPECT_TRUE(plugin->GetConfiguration().empty());
        EXPECT_EQ(L"", plugin->GetConfigurationXml());
        if (c.logged) {
            EXPECT_THAT(log.NewText(), HasSubstr(L"<Plugin::GetPluginConfiguration> COM error occured in "
                                                 L"IPlugin::GetSystemConfiguration() of Test plug-in. "
                                                 L"(HRESULT:0x80004005)"));
        } else {
            EXPECT_EQ(L"", log.NewText());
        }
    }
}

TEST_F(PluginTest, CapturedXmlIsKeptOnlyWhenWellFormed) {
    auto good = MakeTestPlugin({{L"CaptureXml", L"<r a='1'/>"}});
    good->Initialize();
    EXPECT_EQ(1, good->GetPluginConfiguration());
    EXPECT_EQ(L"<r a='1'/>", good->GetConfigurationXml());

    // With malformed XML the capture returns 0 and keeps the XML set beforehand, yet the captured
    // pair A is still stored, so pairs and XML are judged separately.
    auto bad = MakeTestPlugin({{L"Capture.A", L"1"}, {L"CaptureXml", L"<r>"}});
    bad->Initialize();
    bad->SetConfigurationXml(L"<before/>");
    ErrorLogWatch log;
    EXPECT_EQ(0, bad->GetPluginConfiguration());
    EXPECT_EQ(L"<before/>", bad->GetConfigurationXml());
    EXPECT_EQ(L"1", bad->GetConfiguration().at(L"A"));
    EXPECT_THAT(log.NewText(), HasSubstr(L"<Plugin::GetPluginConfiguration> DOMDocument::LoadXML"));
}

TEST_F(PluginTest, RestoreHandsOverThePairsAndXmlAndMapsTheResult) {
    // SetResult 1 and 2 are returned as given, while 7 and 0 map to 0. A failing HRESULT gives 0
    // even with result 2, and adds a log line naming the call.
    const struct {
        const wchar_t* result;
        const wchar_t* hresult;
        int expected;
    } cases[] = {{L"1", L"0", 1}, {L"2", L"0", 2}, {L"7", L"0", 0}, {L"0", L"0", 0}, {L"2", L"80070005", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        auto plugin = MakeTestPlugin({{L"SetResult", c.result}, {L"SetHResult", c.hresult}});
        plugin->Initialize();
        plugin->SetConfigurationValue(L"B", L"2");
        plugin->SetConfigurationValue(L"A", L"1");
        plugin->SetConfigurationXml(L"<x/>");
        ErrorLogWatch log;

        EXPECT_EQ(c.expected, plugin->SetPluginConfiguration());
        // Pairs set as B then A reach the plug-in as A then B, followed by the XML, in every
        // result case.
        EXPECT_THAT(MessageTexts(*plugin), ElementsAre(L"config:A=1", L"config:B=2", L"xml:<x/>"));
        if (std::wstring(c.hresult) != L"0") {
            EXPECT_THAT(log.NewText(), HasSubstr(L"COM error occured in IPlugin::SetSystemConfiguration() of Test "
                                                 L"plug-in. (HRESULT:0x80070005)"));
        }
    }
}

TEST_F(PluginTest, PromptPrioritiesOutsideTheKnownOnesCountAsInformation) {
    // Priorities 1 and 2 pass through; 5 and -1 are outside the known ones and are recorded as 0.
    for (const auto& c : {std::make_pair(L"1", 1), std::make_pair(L"2", 2), std::make_pair(L"5", 0),
                          std::make_pair(L"-1", 0)}) {
        auto plugin = MakeTestPlugin({{L"PromptPriority", c.first}, {L"PromptText", L"hello"}});
        plugin->Initialize();
        plugin->SetPluginConfiguration();
        ASSERT_FALSE(plugin->GetMessages().empty());
        // The last message is the double's extra prompt, which it sends after its own reports.
        EXPECT_EQ(L"hello", plugin->GetMessages().back().text);
        EXPECT_EQ(c.second, plugin->GetMessages().back().priority) << c.first;
    }
}

TEST_F(PluginTest, MessagesDescribeOnlyTheLastCall) {
    auto plugin = MakeTestPlugin({});
    plugin->Initialize();
    plugin->GetPluginConfiguration();
    plugin->SetPluginConfiguration();
    // Only the restore's report remains, because the capture's messages are gone. With no pairs
    // captured, the restore sends just the empty XML line.
    EXPECT_THAT(MessageTexts(*plugin), ElementsAre(L"xml:"));
}

TEST_F(PluginTest, ObserversHearEachMessageInRegistrationOrderUntilRemoved) {
    auto plugin = MakeTestPlugin({{L"PromptText", L"hi"}});
    plugin->Initialize();
    RecordingObserver first;
    RecordingObserver second;
    // Each restore sends two messages, the empty XML report and then hi, so every observer still
    // registered gains two per call.
    const unsigned long firstCookie = plugin->AddObserver(&first);
    plugin->AddObserver(&second);

    plugin->SetPluginConfiguration();
    ASSERT_EQ(2u, first.messages.size());
    EXPECT_EQ(L"hi", first.messages[1].text);
    // Observers are told which plug-in sent each message.
    EXPECT_EQ(plugin.get(), first.plugins[0]);
    EXPECT_EQ(2u, second.messages.size());

    plugin->RemoveObserver(firstCookie);
    plugin->RemoveObserver(12345);  // never registered: nothing happens
    plugin->SetPluginConfiguration();
    EXPECT_EQ(2u, first.messages.size());
    EXPECT_EQ(4u, second.messages.size());
}

TEST_F(PluginTest, PreviousConfigurationCarriesTheOtherPluginsPairs) {
    auto previous = MakeTestPlugin({});
    // The previous plug-in needs no Initialize: its stored pairs alone are handed over.
    previous->SetConfigurationValue(L"X", L"9");
    auto plugin = MakeTestPlugin({});
    plugin->Initialize();

    plugin->SetPreviousConfiguration(previous.get());
    plugin->GetPluginConfiguration();
    EXPECT_THAT(MessageTexts(*plugin), Contains(L"previous:X=9"));

    // Clearing the link with nullptr stops the pairs from being offered on the next capture.
    plugin->SetPreviousConfiguration(nullptr);
    plugin->GetPluginConfiguration();
    EXPECT_THAT(MessageTexts(*plugin), Not(Contains(L"previous:X=9")));
}

TEST_F(PluginTest, ASiteKeptBeyondThePluginReachesNobody) {
    Microsoft::WRL::ComPtr<IPluginSite> site;
    {
        auto plugin = MakeTestPlugin({});
        plugin->Initialize();
        site = plugin->GetSite();
    }
    // After the Plugin is destroyed, the site held by the caller still accepts a prompt and
    // answers S_OK without reaching the freed plug-in.
    EXPECT_EQ(S_OK, site->Prompt(2, _bstr_t(L"late")));
}

}  // namespace
}  // namespace velostra::test
