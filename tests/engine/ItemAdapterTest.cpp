// What each item adapter applies and writes into its report.
#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EngineFakes.h"
#include "EngineTestSupport.h"
#include "TestPaths.h"
#include "core/plugin/Plugin.h"
#include "core/workers/DesktopWorker.h"
#include "core/workers/DomainWorker.h"
#include "core/workers/ExecutionWorker.h"
#include "core/workers/InternetOptionWorker.h"
#include "core/workers/NetworkDatabaseWorker.h"
#include "core/workers/NetworkRedirectionWorker.h"
#include "core/workers/PrinterWorker.h"
#include "core/workers/SharedResourceWorker.h"
#include "engine/DesktopWorkerAdapter.h"
#include "engine/DomainWorkerAdapter.h"
#include "engine/ExecutionWorkerAdapter.h"
#include "engine/InternetOptionWorkerAdapter.h"
#include "engine/NetworkDatabaseWorkerAdapter.h"
#include "engine/NetworkRedirectionWorkerAdapter.h"
#include "engine/PrinterWorkerAdapter.h"
#include "engine/SharedResourceWorkerAdapter.h"
#include "engine/VelostraPluginWorkerAdapter.h"
#include "foundation/DOMDocument.h"
#include "foundation/StringUtil.h"

namespace velostra::test {
namespace {

// The adapter's current report root in canonical form, for comparison against ExpectedReport.
std::wstring Actual(const ui::WorkerAdapter& adapter) { return CanonicalXml(adapter.GetReport()->GetRoot()); }

// Every test gets a single-threaded COM apartment from EngineTest, since reports are XML
// documents.
class ItemAdapters : public EngineTest {};

// Runs the real write of both files and the name-cache reload against the prefix's files.
TEST_F(ItemAdapters, HostsWritesBothFilesAndReportsTheirTexts) {
    // SystemHostsFiles puts hosts, lmhosts and a recording nbtstat.exe in place and puts them back
    // when the test ends.
    SystemHostsFiles files;
    core::NetworkDatabaseWorker worker;
    worker.SetHosts(L"127.0.0.1 localhost\n10.1.1.1 intranet");
    worker.SetLmHosts(L"10.1.1.2 FILESRV #PRE");
    ui::NetworkDatabaseWorkerAdapter adapter(&worker);
    EXPECT_TRUE(adapter.RequireAdministrator());
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    // Each multi-line file text is reported as one attribute value. &#10; in the expected XML
    // stands for each line feed, e.g. between the two lines of the hosts text.
    EXPECT_EQ(ExpectedReport(12289, 12290, L"information",
                       LR"(<Attribute name="Hosts file" value="127.0.0.1 localhost&#10;10.1.1.1 intranet"/>
                           <Attribute name="Lmhosts file" value="10.1.1.2 FILESRV #PRE"/>)"),
              Actual(adapter));
}

// The fake platform starts with names PC, pc and an empty DNS domain, so the first restore renames
// the computer and returns 2. The second restore finds the names already set and returns 1.
TEST_F(ItemAdapters, DomainReportsMembershipAndNamesAndAskForARestartAfterARename) {
    auto platform = std::make_shared<FakeDomainPlatform>();
    core::DomainWorker worker(platform);
    worker.SetDomainName(L"WORKGROUP");
    worker.SetType(L"WORKGROUP");
    worker.SetNetBiosName(L"OFFICEPC");
    worker.SetDnsHostName(L"officepc");
    worker.SetDnsDomainName(L"");
    ui::DomainWorkerAdapter adapter(&worker);
    EXPECT_TRUE(adapter.RequireAdministrator());
    EXPECT_EQ(2, adapter.SetSystemConfiguration());
    // The full name joins the DNS host name and the empty DNS domain with a dot, giving
    // "officepc.". The domain row puts the type in parentheses after the name.
    const std::wstring rows = LR"~(<Attribute name="Domain" value="WORKGROUP (WORKGROUP)"/>
                                  <Attribute name="Full computer name" value="officepc."/>
                                  <Attribute name="NetBIOS computer name" value="OFFICEPC"/>)~";
    EXPECT_EQ(ExpectedReport(12801, 12802, L"information", rows), Actual(adapter));

    // Now the system has those names: nothing changes, no restart.
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    EXPECT_EQ(ExpectedReport(12801, 12802, L"information", rows), Actual(adapter));
}

// Current shares: docs has the stored path, old is not stored, and pub differs by path (C:\pub1
// now, C:\pub2 stored).
TEST_F(ItemAdapters, SharesNotStoredAreRemovedAndMissingOnesAdded) {
    FakeShares shares;
    shares.current = {{STYPE_DISKTREE, L"docs", L"", 0, L"C:\\docs"},
                      {STYPE_DISKTREE, L"old", L"", 0, L"C:\\old"},
                      {STYPE_DISKTREE, L"pub", L"", 0, L"C:\\pub1"}};
    // The worker and each stored resource all talk to the same fake, whose added and deleted lists
    // record every change.
    core::SharedResourceWorker worker(shares);
    worker.resources = {core::Resource(L"DISKTREE", L"docs", L"C:\\docs", L"Documents", -1, shares),
                        core::Resource(L"DISKTREE", L"pub", L"C:\\pub2", L"", -1, shares)};
    ui::SharedResourceWorkerAdapter adapter(&worker);
    EXPECT_TRUE(adapter.RequireAdministrator());
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    // old and the changed pub are deleted and only pub is added back. docs, with the same path, is
    // left alone even though its stored comment differs from the current empty one.
    EXPECT_EQ((std::vector<std::wstring>{L"old", L"pub"}), shares.deleted);
    EXPECT_EQ((std::vector<std::wstring>{L"pub"}), shares.added) << "an equal share is not added again";
    // The report lists the stored shares as entities in stored order, and an empty comment is kept
    // as an empty value.
    EXPECT_EQ(ExpectedReport(13057, 13058, L"information",
                       LR"(<Entity name="docs" reportType="information">
                             <Attribute name="Shared folder" value="C:\docs"/><Attribute name="Comment" value="Documents"/>
                           </Entity>
                           <Entity name="pub" reportType="information">
                             <Attribute name="Shared folder" value="C:\pub2"/><Attribute name="Comment" value=""/>
                           </Entity>)"),
              Actual(adapter));
}

// Z: is remembered with the stored target and is neither cancelled nor added. Y: is not stored, so
// it is cancelled. X: is missing, so it is added.
TEST_F(ItemAdapters, DrivesNotStoredAreRemovedAndTheUserShownOnlyWhenThereIsOne) {
    FakeConnections connections;
    connections.remembered = {{L"Z:", L"\\\\srv\\a"}, {L"Y:", L"\\\\srv\\old"}};
    core::NetworkRedirectionWorker worker(connections);
    worker.redirections = {
        core::Redirection(L"Z:", L"\\\\srv\\a", L"", L"team", L"", L"", connections),
        core::Redirection(L"X:", L"\\\\srv\\x", L"", L"", L"bob", L"pw-of-bob", connections)};
    ui::NetworkRedirectionWorkerAdapter adapter(&worker);
    // Drive mappings belong to the user, so this item runs without administrator rights.
    EXPECT_FALSE(adapter.RequireAdministrator());
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    EXPECT_EQ((std::vector<std::wstring>{L"Y:"}), connections.cancelled);
    EXPECT_EQ((std::vector<std::wstring>{L"X:"}), connections.added);
    // Only X: has a user name, so only its entity gets the "Redirect as" row. Its password does
    // not appear in the report.
    EXPECT_EQ(ExpectedReport(13569, 13570, L"information",
                       LR"(<Entity name="Z:" reportType="information">
                             <Attribute name="Redirect to" value="\\srv\a"/><Attribute name="Comment" value="team"/>
                           </Entity>
                           <Entity name="X:" reportType="information">
                             <Attribute name="Redirect to" value="\\srv\x"/><Attribute name="Comment" value=""/>
                             <Attribute name="Redirect as" value="bob"/>
                           </Entity>)"),
              Actual(adapter));
}

// The three user keys are saved now and put back when the test ends, so the restores below leave
// the user's settings as they were.
TEST_F(ItemAdapters, InternetOptionsShowListsOneEntryPerLineAndTheDialUpChoiceInWords) {
    SavedUserKey settings(L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    SavedUserKey autodial(L"Software\\Microsoft\\Ras Autodial");
    SavedUserKey main(L"Software\\Microsoft\\Internet Explorer\\Main");
    const struct {
        const wchar_t* autoDialType;
        const wchar_t* shown;
    } dialUps[] = {{L"DISABLE", L"Never dial a connection"},
                   {L"ENABLE_NO_NET_AUTODIAL", L"Dial whenever a network connection is not present"},
                   {L"ENABLE_AUTODIAL", L"Always dial my default connection"}};
    // Each autodial type gets a fresh fake and worker, and only the Dial-up settings row differs,
    // e.g. ENABLE_AUTODIAL reads "Always dial my default connection".
    for (const auto& dialUp : dialUps) {
        FakeInternetOptions options;
        core::InternetOptionWorker worker(options);
        worker.homePages = {L"http://a.example/", L"http://b.example/"};
        worker.autoDetect = 0;
        worker.autoConfigUrl = L"http://wpad.example/proxy.pac";
        worker.proxyServer = L"a:80;b:81";
        worker.proxyBypass = L"*.local;<local>";
        worker.autoDialType = dialUp.autoDialType;
        worker.defaultConnection = L"Office VPN";
        ui::InternetOptionWorkerAdapter adapter(&worker);
        EXPECT_FALSE(adapter.RequireAdministrator());
        EXPECT_EQ(1, adapter.SetSystemConfiguration());
        // Semicolon lists become line-feed values: "a:80;b:81" shows as a:80&#10;b:81. autoDetect
        // 0 shows as "No", and <local> appears escaped as &lt;local>.
        EXPECT_EQ(ExpectedReport(13313, 13314, L"information",
                           LR"~(<Attribute name="Home page" value="http://a.example/&#10;http://b.example/"/>
                               <Attribute name="Automatic configuration (Automatically detect settings)" value="No"/>
                               <Attribute name="Automatic configuration script" value="http://wpad.example/proxy.pac"/>
                               <Attribute name="Proxy servers" value="a:80&#10;b:81"/>
                               <Attribute name="Do not use proxy server for addresses beginning with" value="*.local&#10;&lt;local>"/>
                               <Attribute name="Dial-up settings" value=")~" +
                               std::wstring(dialUp.shown) + LR"("/>
                               <Attribute name="Default connection" value="Office VPN"/>)"),
                  Actual(adapter));
    }
}

// A captured empty "Start Page" still holds the first line, so the
// secondary pages are not shown as the main one.
TEST_F(ItemAdapters, InternetOptionsKeepALineForAnEmptyStartPage) {
    SavedUserKey settings(L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    SavedUserKey main(L"Software\\Microsoft\\Internet Explorer\\Main");
    FakeInternetOptions options;
    core::InternetOptionWorker worker(options);
    worker.homePages = {L"", L"http://b.example/", L"http://c.example/"};
    ui::InternetOptionWorkerAdapter adapter(&worker);
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    const DOMElement row = adapter.GetReport()->GetRoot().GetChildElements().at(0);
    EXPECT_EQ(L"Home page", row.GetAttribute(L"name"));
    // Three pages joined by line feeds, so the empty first page leaves the value starting with
    // "\n".
    EXPECT_EQ(L"\nhttp://b.example/\nhttp://c.example/", row.GetAttribute(L"value"));
}

// A default-constructed printer worker has no stored name, yet the report still carries the
// Default Printer row with an empty value.
TEST_F(ItemAdapters, PrinterReportsTheStoredNameAlsoWhenNothingIsChanged) {
    core::PrinterWorker worker;
    ui::PrinterWorkerAdapter adapter(&worker);
    EXPECT_FALSE(adapter.RequireAdministrator());
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    EXPECT_EQ(ExpectedReport(13825, 13826, L"information", LR"(<Attribute name="Default Printer" value=""/>)"),
              Actual(adapter));
}

// The desktop key is saved and put back. The Active Desktop fake is built without a failure, so
// the wallpaper call succeeds.
TEST_F(ItemAdapters, DesktopReportsScreenSaverAndWallpaper) {
    SavedUserKey desktopKey(L"Control Panel\\Desktop");
    core::DesktopWorker worker(FakeActiveDesktop());
    worker.SetWallPaperPath(L"C:\\pictures\\sea.bmp");
    worker.SetScreenSaverPath(L"C:\\windows\\system32\\ribbons.scr");
    worker.SetScreenSaverTimeout(300);
    ui::DesktopWorkerAdapter adapter(&worker);
    EXPECT_FALSE(adapter.RequireAdministrator());
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    // The screen saver row comes before the wallpaper row, and the timeout of 300 is applied but
    // not reported.
    EXPECT_EQ(ExpectedReport(14081, 14082, L"information",
                       LR"(<Attribute name="Screen Saver" value="C:\windows\system32\ribbons.scr"/>
                           <Attribute name="Wall Paper" value="C:\pictures\sea.bmp"/>)"),
              Actual(adapter));
}

// The fake launcher throws NotFound for the first command, so that entity becomes an error
// carrying the exception's text, and notepad.exe is still started after it.
TEST_F(ItemAdapters, ApplicationsAreStartedInOrderAndAFailedOneDoesNotStopTheNext) {
    FakeLauncher launcher;
    launcher.failures = {{L"C:\\missing\\first.exe", Kind::NotFound, L"C:\\missing\\first.exe"}};
    core::ExecutionWorker worker;
    worker.Append(core::CommandLine(L"C:\\missing\\first.exe", L"-a"));
    worker.Append(core::CommandLine(L"notepad.exe", L"C:\\notes.txt"));
    ui::ExecutionWorkerAdapter adapter(&worker, launcher);
    EXPECT_FALSE(adapter.RequireAdministrator());
    // One failed application makes the result 0, while the root's reportType stays information;
    // only the failed entity is marked error.
    EXPECT_EQ(0, adapter.SetSystemConfiguration());
    EXPECT_EQ((std::vector<std::wstring>{L"notepad.exe"}), launcher.started);
    // Entities are named by the command's file name. The command line quotes the command and
    // appends the arguments unquoted.
    EXPECT_EQ(ExpectedReport(14337, 14338, L"information",
                       LR"(<Entity name="first.exe" reportType="error">
                             <Attribute name="Error" value="Not found [C:\missing\first.exe]."/>
                           </Entity>
                           <Entity name="notepad.exe" reportType="information">
                             <Attribute name="Command Line" value="&quot;notepad.exe&quot; C:\notes.txt"/>
                           </Entity>)"),
              Actual(adapter));
}

// Uses the real launcher on a path in an empty scratch folder. The error text names the command as
// the worker holds it, and exactly one log entry is expected.
TEST_F(ItemAdapters, AnApplicationThatDoesNotExistIsNotFoundForReal) {
    core::ExecutionWorker worker;
    worker.Append(core::CommandLine(ScratchDir(L"no-application") + L"\\absent.exe", L""));
    ui::ExecutionWorkerAdapter adapter(&worker);
    ErrorLogTail log;
    EXPECT_EQ(0, adapter.SetSystemConfiguration());
    const DOMElement entity = adapter.GetReport()->GetRoot().GetChildElements().at(0);
    EXPECT_EQ(L"absent.exe", entity.GetAttribute(L"name"));
    EXPECT_EQ(L"Not found [" + worker.GetCommandLines()[0].GetCommand() + L"].",
              entity.GetChildElements().at(0).GetAttribute(L"value"));
    ASSERT_EQ(1u, log.Entries().size());
}

// The plug-in double of the plug-in host's tests, answering as its
// parameters say.
std::unique_ptr<core::Plugin> MakePlugin(const core::Plugin::ValueMap& parameters, bool requireAdministrator) {
    // The plug-in points at the test DLL under the program folder and at VelostraLib.dll as its
    // library, with the scratch folder as its working folder. Its parameters set how the double
    // answers, e.g. SetResult 0 makes the restore fail.
    auto plugin = std::make_unique<core::Plugin>(
        L"Velostra.TestPlugin", core::PluginType::Normal, L"{5B0C8E11-6A3D-4C0E-9F21-7E5A2B9C4D10}",
        TestProgramDir() + L"\\plugins\\Velostra.TestPlugin\\TestPlugin.dll", L"Test plug-in", L"Answers",
        L"support", L"C:\\plugins\\icon.png", requireAdministrator, parameters, L"en",
        ScratchDir(L"plugin-adapter") + L"\\");
    plugin->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
    return plugin;
}

// Joins every message text, each followed by a line feed. This is the same text the adapter
// reports as the Status message value.
std::wstring StatusTextOf(const core::Plugin& plugin) {
    std::wstring text;
    for (const core::PluginMessage& message : plugin.GetMessages()) {
        text += message.text + L"\n";
    }
    return text;
}

TEST_F(ItemAdapters, APluginsMessagesBecomeItsStatusAndOnlyErrorsAreLogged) {
    // PromptPriority 0 is not an error. The message reaches the status text and the single Status
    // message row, and nothing is logged.
    auto plugin = MakePlugin({{L"PromptPriority", L"0"}, {L"PromptText", L"all set"}}, true);
    plugin->Initialize();
    // Initialize must leave the plug-in Ready; otherwise the adapter would take the cannot-run
    // path tested below.
    ASSERT_EQ(core::PluginStatus::Ready, plugin->GetStatus());
    ui::VelostraPluginWorkerAdapter adapter(plugin.get());
    EXPECT_TRUE(adapter.RequireAdministrator());
    // Name and icon come from the plug-in's own description passed to its constructor, not from
    // resources.
    EXPECT_EQ(L"Test plug-in", adapter.GetName());
    EXPECT_EQ(L"C:\\plugins\\icon.png", adapter.GetIconUrl());
    ErrorLogTail log;
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    const std::wstring status = StatusTextOf(*plugin);
    // find is used because the status may hold other messages besides the prompt.
    EXPECT_NE(std::wstring::npos, status.find(L"all set\n"));
    EXPECT_EQ(CanonicalXml(L"<WorkerReport name=\"Test plug-in\" description=\"Answers\" reportType=\"information\">"
                           L"<Attribute name=\"Status message\" value=\"" +
                               DOMDocument::EscapeAttributeValue(status) + L"\"/></WorkerReport>"),
              Actual(adapter));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ItemAdapters, AFailingPluginIsAnErrorAndItsErrorMessagesAreLogged) {
    // SetResult 0 makes the restore fail. The priority-2 message is logged with the plug-in's name
    // in angle brackets ahead of the text.
    auto plugin = MakePlugin({{L"SetResult", L"0"}, {L"PromptPriority", L"2"}, {L"PromptText", L"disk full"}}, false);
    plugin->Initialize();
    ui::VelostraPluginWorkerAdapter adapter(plugin.get());
    EXPECT_FALSE(adapter.RequireAdministrator());
    ErrorLogTail log;
    EXPECT_EQ(0, adapter.SetSystemConfiguration());
    EXPECT_EQ(L"error", adapter.GetReport()->GetRoot().GetAttribute(L"reportType"));
    EXPECT_EQ((std::vector<std::wstring>{L"<Test plug-in> disk full"}), log.Entries());
}

// Each non-Ready status maps to a fixed text in the Status message row of an error report. Status
// 9 has no text of its own and shows an empty row.
TEST_F(ItemAdapters, APluginThatCannotRunShowsWhyAndFails) {
    const struct {
        int status;
        const wchar_t* text;
    } cases[] = {{1, L"This item needs higher version of Velostra."},
                 {2, L"This item cannot execute under this version of Windows."},
                 {3, L"Failed to initialize this plugin.  (COM registration failed)"},
                 {4, L"Failed to initialize this plugin.  (COM instantiation failed)"},
                 {5, L"Failed to initialize this plugin.  (IPlugin::Initialize failed)"},
                 {9, L""}};
    for (const auto& c : cases) {
        auto plugin = MakePlugin({}, false);
        // The status is forced without calling Initialize, so the adapter sees a plug-in that
        // cannot run.
        plugin->SetStatus(static_cast<core::PluginStatus>(c.status));
        ui::VelostraPluginWorkerAdapter adapter(plugin.get());
        ErrorLogTail log;
        EXPECT_EQ(0, adapter.SetSystemConfiguration()) << c.status;
        EXPECT_EQ(CanonicalXml(L"<WorkerReport name=\"Test plug-in\" description=\"Answers\" reportType=\"error\">"
                               L"<Attribute name=\"Status message\" value=\"" + std::wstring(c.text) +
                               L"\"/></WorkerReport>"),
                  Actual(adapter))
            << c.status;
        // Only a status without a text of its own is logged on restore.
        EXPECT_EQ(c.status == 9 ? std::vector<std::wstring>{L"<Test plug-in> Unknown PluginFatalError"}
                                : std::vector<std::wstring>{},
                  log.Entries())
            << c.status;

        // Capture logs every case: the fixed text, or "Unknown PluginFatalError" for status 9.
        // at(0) fails the test if nothing was logged.
        ErrorLogTail captureLog;
        EXPECT_EQ(0, adapter.GetSystemConfiguration());
        EXPECT_EQ(L"<Test plug-in> " + std::wstring(c.status == 9 ? L"Unknown PluginFatalError" : c.text),
                  captureLog.Entries().at(0));
    }
}

}  // namespace
}  // namespace velostra::test
