/*
 * Tests of Configuration::Load, each run under the ConfigTest fixture so COM is initialised
 * apartment-threaded first. Files come from WriteConfig for small inline documents and from
 * FixtureConfig for the full fixtures of versions 1.0, 1.1 and 1.2. Together they pin down which
 * reader the version attribute chooses, where the Velostra element may sit, which malformed values
 * raise InvalidFormatException, what a load that fails halfway leaves behind, and that a second
 * load replaces the previous workers. The last test drives the Enable methods directly without
 * loading any file.
 */
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "TestPaths.h"
#include "core/config/Configuration.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "core/workers/DesktopWorker.h"
#include "core/workers/DomainWorker.h"
#include "core/workers/ExecutionWorker.h"
#include "core/workers/InternetOptionWorker.h"
#include "core/workers/NetworkDatabaseWorker.h"
#include "core/workers/NetworkRedirectionWorker.h"
#include "core/workers/PrinterWorker.h"
#include "core/workers/SharedResourceWorker.h"
#include "foundation/DOMDocument.h"
#include "foundation/Exception.h"

namespace velostra::test {
namespace {

using core::Configuration;

// Each wchar_t is cast to char, which is enough for the ASCII trace labels it is used for.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST_F(ConfigTest, AMissingFileIsNotFoundAndNamesThePath) {
    Configuration configuration(L"C:\\nowhere\\");
    const std::wstring path = ScratchDir(L"config-missing") + L"\\config.xml";
    try {
        configuration.Load(path);
        // FAIL() returns from the test, so a Load that does not throw ends it here before the path
        // check.
        FAIL() << "loaded a file that does not exist";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.GetTarget(), path);
    }
    // A failed Load leaves GetPath empty; the path is only recorded once a load succeeds.
    EXPECT_TRUE(configuration.GetPath().empty());
}

TEST_F(ConfigTest, VersionTextChoosesTheReaderExactly) {
    struct Case {
        const wchar_t* versionAttribute;
        bool supported;
        std::int32_t iconId;  // iconId="4" is in every file; 1.0 ignores it
    };
    // No attribute at all is read like 1.0; only the exact texts 1.0, 1.1 and 1.2 are accepted, so
    // a leading space or "1.20" is rejected rather than trimmed or compared as a number.
    const Case cases[] = {
        {L"", true, 0},
        {L" version=\"1.0\"", true, 0},
        {L" version=\"1.1\"", true, 4},
        {L" version=\"1.2\"", true, 4},
        {L" version=\"1.3\"", false, 0},
        {L" version=\"2.0\"", false, 0},
        {L" version=\" 1.2\"", false, 0},
        {L" version=\"1.20\"", false, 0},
    };
    for (const Case& c : cases) {
        // Labels any failure with the attribute text so the failing case can be told apart.
        SCOPED_TRACE(Narrow(c.versionAttribute));
        const std::wstring path =
            WriteConfig(L"config-version", std::wstring(L"<Velostra") + c.versionAttribute + L" name='N' iconId='4'/>");
        // A fresh Configuration per case keeps the state of one version out of the next.
        Configuration configuration(L"C:\\cfg\\");
        if (c.supported) {
            configuration.Load(path);
            EXPECT_EQ(configuration.GetIconId(), c.iconId);
            EXPECT_EQ(configuration.GetName(), L"N");
            EXPECT_EQ(configuration.GetPath(), path);
            // The document has no section elements, so no item is counted.
            EXPECT_EQ(configuration.GetItemCount(), 0);
        } else {
            try {
                configuration.Load(path);
                ADD_FAILURE() << "loaded an unknown version";
            } catch (const NotSupportedFormatException& e) {
                EXPECT_EQ(e.GetTarget(), path);
                // Besides the target path, the message names the method that rejected the version.
                EXPECT_NE(e.GetMessageText().find(L"Configuration::Load"), std::wstring::npos);
            }
            // The rejected file leaves no path behind, as in the missing-file test.
            EXPECT_TRUE(configuration.GetPath().empty());
        }
    }
}

TEST_F(ConfigTest, RootIsFoundBelowAnotherDocumentElement) {
    // The Velostra element is looked up below the document element, not only as the document
    // element itself, so a file wrapping it in Backup still loads its name and sections.
    const std::wstring path = WriteConfig(
        L"config-nested", L"<Backup><Velostra version='1.2' name='Deep'><Printer defaultPrinter='P'/></Velostra></Backup>");
    Configuration configuration(L"C:\\cfg\\");
    configuration.Load(path);
    EXPECT_EQ(configuration.GetName(), L"Deep");
    ASSERT_NE(configuration.GetPrinterWorker(), nullptr);
    EXPECT_EQ(configuration.GetPrinterWorker()->GetDefaultPrinter(), L"P");
}

TEST_F(ConfigTest, MalformedFilesAreInvalidConfigurations) {
    struct Case {
        const char* what;
        const wchar_t* xml;
    };
    // Each case breaks the file differently: no Velostra element, XML that is not well formed, or
    // a numeric attribute holding text in one section; the last case has no version attribute, so
    // the 1.0 reader parses its Desktop section. All raise the same exception type.
    const Case cases[] = {
        {"no Velostra element", L"<Other version='1.2'/>"},
        {"not XML", L"<Velostra version='1.2'"},
        {"iconId not a number", L"<Velostra version='1.2' name='x' iconId='six'/>"},
        {"maxUses not a number", L"<Velostra version='1.2'><SharedResource><Resource maxUses='many'/></SharedResource></Velostra>"},
        {"timeout not a number", L"<Velostra version='1.2'><InternetOption><Timeout connectTimeout='1s'/></InternetOption></Velostra>"},
        {"colour not a number", L"<Velostra version='1.1'><Desktop desktopColor='red'/></Velostra>"},
        {"1.0 screen saver time-out not a number", L"<Velostra><Desktop screenSaverTimeout='x'/></Velostra>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configuration configuration(L"C:\\cfg\\");
        // WriteConfig overwrites the same scratch file for every case before Load reads it.
        EXPECT_THROW(configuration.Load(WriteConfig(L"config-malformed", c.xml)), InvalidFormatException);
        EXPECT_TRUE(configuration.GetPath().empty());
    }
}

TEST_F(ConfigTest, AFailingSectionKeepsTheSectionsReadBeforeIt) {
    // Sections are read in document order: name and iconId first, then Domain succeeds,
    // SharedResource throws on maxUses='x', and the Printer after it is never reached.
    const std::wstring path = WriteConfig(L"config-partial",
                                          L"<Velostra version='1.2' name='P' iconId='3'>"
                                          L"<Domain netBiosName='A'/>"
                                          L"<SharedResource><Resource maxUses='x'/></SharedResource>"
                                          L"<Printer defaultPrinter='never read'/></Velostra>");
    Configuration configuration(L"C:\\cfg\\");
    EXPECT_THROW(configuration.Load(path), InvalidFormatException);
    EXPECT_EQ(configuration.GetName(), L"P");
    EXPECT_EQ(configuration.GetIconId(), 3);
    // Workers read before the failure stay in place; the failing section's worker is not stored.
    EXPECT_NE(configuration.GetDomainWorker(), nullptr);
    EXPECT_EQ(configuration.GetSharedResourceWorker(), nullptr);
    EXPECT_EQ(configuration.GetPrinterWorker(), nullptr);
    // The path stays empty even though part of the file was applied.
    EXPECT_TRUE(configuration.GetPath().empty());
}

TEST_F(ConfigTest, LoadingAgainReplacesEveryWorker) {
    Configuration configuration(L"C:\\cfg\\");
    configuration.Load(FixtureConfig(L"v12-general.xml"));
    ASSERT_NE(configuration.GetDomainWorker(), nullptr);
    // The second file has only a Printer section, so the Domain and plug-in workers from the first
    // load must be gone rather than merged.
    configuration.Load(WriteConfig(L"config-second", L"<Velostra version='1.2' name='Second'><Printer/></Velostra>"));
    EXPECT_EQ(configuration.GetName(), L"Second");
    EXPECT_EQ(configuration.GetDomainWorker(), nullptr);
    EXPECT_EQ(configuration.GetVelostraPluginWorker(), nullptr);
    EXPECT_NE(configuration.GetPrinterWorker(), nullptr);
    // One item: the Printer worker.
    EXPECT_EQ(configuration.GetItemCount(), 1);
}

TEST_F(ConfigTest, Version12GeneralSectionsLoad) {
    Configuration configuration(L"C:\\cfg\\Office\\");
    configuration.Load(FixtureConfig(L"v12-general.xml"));
    EXPECT_EQ(configuration.GetName(), L"Office");
    EXPECT_EQ(configuration.GetIconId(), 6);
    // This worker stays null after loading this fixture.
    EXPECT_EQ(configuration.GetNetworkInterfaceWorker(), nullptr);
    // Eight built-in items and the one installed plug-in.
    EXPECT_EQ(configuration.GetItemCount(), 9);

    const auto* hosts = configuration.GetNetworkDatabaseWorker();
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(hosts->GetHosts().substr(0, 19), L"127.0.0.1 localhost");
    EXPECT_NE(hosts->GetHosts().find(L"10.0.0.5 fileserver"), std::wstring::npos);
    EXPECT_EQ(hosts->GetLmHosts(), L"10.0.0.5 FILESERVER #PRE");

    const auto* domain = configuration.GetDomainWorker();
    ASSERT_NE(domain, nullptr);
    EXPECT_EQ(domain->GetNetBiosName(), L"PC-07");
    EXPECT_EQ(domain->GetDnsDomainName(), L"corp.example");
    EXPECT_EQ(domain->GetDnsHostName(), L"pc-07");
    EXPECT_EQ(domain->GetDomainName(), L"CORP");
    EXPECT_EQ(domain->GetType(), L"DOMAIN");
    EXPECT_EQ(domain->GetUserAccount(), L"CORP\\joiner");
    EXPECT_EQ(domain->GetUserPassword(), L"s3cr&t");

    const auto* shares = configuration.GetSharedResourceWorker();
    ASSERT_NE(shares, nullptr);
    ASSERT_EQ(shares->resources.size(), 2u);
    EXPECT_EQ(shares->resources[0].GetType(), L"DISKTREE");
    EXPECT_EQ(shares->resources[0].GetName(), L"Docs");
    EXPECT_EQ(shares->resources[0].GetPath(), L"C:\\Docs");
    EXPECT_EQ(shares->resources[0].GetComment(), L"team");
    EXPECT_EQ(shares->resources[0].GetMaxUses(), 5);
    EXPECT_EQ(shares->resources[1].GetName(), L"Laser");
    EXPECT_EQ(shares->resources[1].GetMaxUses(), -1);

    const auto* internet = configuration.GetInternetOptionWorker();
    ASSERT_NE(internet, nullptr);
    EXPECT_EQ(internet->autoConfigUrl, L"http://proxy/wpad.dat");
    EXPECT_EQ(internet->autoDetect, 0);  // Proxy without AutoDetect
    EXPECT_EQ(internet->proxyServer, L"proxy:8080");
    EXPECT_EQ(internet->proxyBypass, L"<local>");
    EXPECT_EQ(internet->connectTimeout, 60000);
    EXPECT_EQ(internet->receiveTimeout, 30000);
    EXPECT_EQ(internet->sendTimeout, 0);  // absent inside a present Timeout
    EXPECT_EQ(internet->autoDialType, L"ENABLE_AUTODIAL");
    EXPECT_EQ(internet->defaultConnection, L"Office VPN");
    // Home pages keep the order they have in the file.
    EXPECT_EQ(internet->homePages, (std::vector<std::wstring>{L"http://intranet/", L"http://news/"}));

    const auto* drives = configuration.GetNetworkRedirectionWorker();
    ASSERT_NE(drives, nullptr);
    ASSERT_EQ(drives->redirections.size(), 1u);
    EXPECT_EQ(drives->redirections[0].GetLocalName(), L"Z:");
    EXPECT_EQ(drives->redirections[0].GetRemoteName(), L"\\\\server\\share");
    EXPECT_EQ(drives->redirections[0].GetProvider(), L"Microsoft Windows Network");
    EXPECT_EQ(drives->redirections[0].GetComment(), L"team drive");
    EXPECT_EQ(drives->redirections[0].GetUserAccount(), L"CORP\\me");
    EXPECT_EQ(drives->redirections[0].GetUserPassword(), L"pw");

    ASSERT_NE(configuration.GetPrinterWorker(), nullptr);
    EXPECT_EQ(configuration.GetPrinterWorker()->GetDefaultPrinter(), L"Laser");

    const auto* desktop = configuration.GetDesktopWorker();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->GetWallPaperPath(), L"C:\\w.bmp");
    EXPECT_EQ(desktop->GetWallPaperStyle(), L"STRETCH");
    EXPECT_EQ(desktop->GetScreenSaverPath(), L"C:\\s.scr");
    EXPECT_EQ(desktop->GetScreenSaverTimeout(), 300);
    EXPECT_EQ(desktop->GetDesktopColor(), 0);  // absent reads 0, not "not set"

    const auto* execution = configuration.GetExecutionWorker();
    ASSERT_NE(execution, nullptr);
    ASSERT_EQ(execution->GetCommandLines().size(), 2u);
    EXPECT_EQ(execution->GetCommandLines()[0].GetCommand(), L"notepad.exe");
    EXPECT_EQ(execution->GetCommandLines()[0].GetArgument(), L"C:\\readme.txt");
    EXPECT_EQ(execution->GetCommandLines()[1].GetCommand(), L"calc.exe");
    EXPECT_EQ(execution->GetCommandLines()[1].GetArgument(), L"");

    const auto* plugins = configuration.GetVelostraPluginWorker();
    ASSERT_NE(plugins, nullptr);
    ASSERT_EQ(plugins->GetPlugins().size(), 1u);  // Not.Installed is dropped with its children
    const core::Plugin& plugin = *plugins->GetPlugins()[0];
    EXPECT_EQ(plugin.GetPluginId(), L"Velostra.TestPlugin");
    EXPECT_EQ(plugin.GetConfiguration(),
              (core::Plugin::ValueMap{{L"a", L"second"}, {L"b", L"1"}}));
    // The plug-in's XML is parsed again and checked by element name and attribute, so the test
    // does not depend on how the text is serialised.
    DOMDocument xml;
    xml.LoadXML(plugin.GetConfigurationXml());
    EXPECT_EQ(xml.GetDocumentElement().GetName(), L"Settings");
    EXPECT_EQ(xml.GetDocumentElement().GetAttribute(L"mode"), L"x");
}

TEST_F(ConfigTest, Version11GeneralSectionsLoadWithTheirDefaults) {
    Configuration configuration(L"C:\\cfg\\Home\\");
    configuration.Load(FixtureConfig(L"v11-general.xml"));
    EXPECT_EQ(configuration.GetIconId(), 5);

    ASSERT_NE(configuration.GetNetworkDatabaseWorker(), nullptr);
    EXPECT_EQ(configuration.GetNetworkDatabaseWorker()->GetHosts(), L"192.168.0.2 nas");
    EXPECT_EQ(configuration.GetNetworkDatabaseWorker()->GetLmHosts(), L"");

    const auto* domain = configuration.GetDomainWorker();
    ASSERT_NE(domain, nullptr);
    EXPECT_EQ(domain->GetDomainName(), L"HOME");
    EXPECT_EQ(domain->GetType(), L"");  // the stored text, not the worker's "WORKGROUP"

    const auto* internet = configuration.GetInternetOptionWorker();
    ASSERT_NE(internet, nullptr);
    EXPECT_EQ(internet->autoDetect, 1);  // no Proxy element: unchanged
    // Without a Timeout element all three time-outs read -1, unlike the 0 for an attribute missing
    // from a present Timeout in the 1.2 fixture.
    EXPECT_EQ(internet->connectTimeout, -1);
    EXPECT_EQ(internet->receiveTimeout, -1);
    EXPECT_EQ(internet->sendTimeout, -1);
    EXPECT_EQ(internet->autoDialType, L"");
    EXPECT_TRUE(internet->homePages.empty());

    ASSERT_NE(configuration.GetDesktopWorker(), nullptr);
    EXPECT_EQ(configuration.GetDesktopWorker()->GetDesktopColor(), 16711680);
    EXPECT_EQ(configuration.GetDesktopWorker()->GetWallPaperStyle(), L"TILE");

    const auto* plugins = configuration.GetVelostraPluginWorker();
    ASSERT_NE(plugins, nullptr);
    ASSERT_EQ(plugins->GetPlugins().size(), 1u);
    EXPECT_EQ(plugins->GetPlugins()[0]->GetConfigurationXml(), L"");  // <ConfigurationXml/> has no content
    // Four built-in items plus the one plug-in.
    EXPECT_EQ(configuration.GetItemCount(), 5);
}

TEST_F(ConfigTest, Version10ReadsItsOwnLayout) {
    // The 1.0 layout names a folder that holds the hosts files, so the fixture carries a
    // @HOSTS_FOLDER@ placeholder that FixtureConfig replaces with this fixture folder's path
    // wherever the tests run.
    const std::wstring hostsFolder = FixturePath(L"config\\hosts10");
    Configuration configuration(L"C:\\cfg\\School\\");
    configuration.Load(FixtureConfig(L"v10-general.xml", {{L"@HOSTS_FOLDER@", hostsFolder}}));
    EXPECT_EQ(configuration.GetName(), L"School");
    // Version 1.0 ignores iconId, so it stays 0.
    EXPECT_EQ(configuration.GetIconId(), 0);
    EXPECT_EQ(configuration.GetVelostraPluginWorker(), nullptr);  // 1.0 has no plug-ins
    // All five items are built-in ones, since there is no plug-in worker to add to the count.
    EXPECT_EQ(configuration.GetItemCount(), 5);

    const auto* hosts = configuration.GetNetworkDatabaseWorker();
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(hosts->GetHosts().substr(0, 19), L"127.0.0.1 localhost");
    // The hosts text is read from the file in the substituted folder.
    EXPECT_NE(hosts->GetHosts().find(L"fileserver"), std::wstring::npos);
    EXPECT_EQ(hosts->GetLmHosts(), L"");  // the folder has no lmhosts.sam

    const auto* internet = configuration.GetInternetOptionWorker();
    ASSERT_NE(internet, nullptr);
    EXPECT_EQ(internet->homePages, std::vector<std::wstring>{L"http://start/"});
    EXPECT_EQ(internet->autoDetect, 1);
    EXPECT_EQ(internet->sendTimeout, 3000);

    ASSERT_NE(configuration.GetDesktopWorker(), nullptr);
    EXPECT_EQ(configuration.GetDesktopWorker()->GetDesktopColor(), -1);  // 1.0 stored no colour
    EXPECT_EQ(configuration.GetDesktopWorker()->GetScreenSaverTimeout(), 120);
    ASSERT_NE(configuration.GetExecutionWorker(), nullptr);
    // at(0) throws instead of reading past the end if no command line was loaded.
    EXPECT_EQ(configuration.GetExecutionWorker()->GetCommandLines().at(0).GetArgument(), L"/quiet");
}

TEST_F(ConfigTest, Version10EdgeCases) {
    Configuration configuration(L"C:\\cfg\\");
    // A hosts folder that does not exist and an empty InternetOption element are both accepted by
    // the 1.0 reader.
    configuration.Load(WriteConfig(L"config-v10-edge",
                                   L"<Velostra version='1.0'>"
                                   L"<NetworkDataBase path='C:\\no\\such\\folder'/>"
                                   L"<InternetOption/></Velostra>"));
    ASSERT_NE(configuration.GetNetworkDatabaseWorker(), nullptr);
    // The missing folder yields empty hosts texts rather than an exception.
    EXPECT_EQ(configuration.GetNetworkDatabaseWorker()->GetHosts(), L"");
    EXPECT_EQ(configuration.GetNetworkDatabaseWorker()->GetLmHosts(), L"");
    ASSERT_NE(configuration.GetInternetOptionWorker(), nullptr);
    // An empty 1.0 InternetOption yields one empty home page, not an empty list.
    EXPECT_EQ(configuration.GetInternetOptionWorker()->homePages, std::vector<std::wstring>{L""});
}

TEST_F(ConfigTest, EnablingCreatesAndDropsWorkers) {
    Configuration configuration(L"C:\\cfg\\");
    // Enabling on a fresh Configuration creates a worker with its defaults, the desktop colour
    // reading -1.
    configuration.EnableDesktopWorker(true);
    core::DesktopWorker* desktop = configuration.GetDesktopWorker();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->GetDesktopColor(), -1);
    configuration.EnableDesktopWorker(true);
    EXPECT_EQ(configuration.GetDesktopWorker(), desktop);  // already there: unchanged
    configuration.EnableExecutionWorker(true);
    configuration.EnableVelostraPluginWorker(true);
    configuration.GetVelostraPluginWorker()->AddPlugin(L"Velostra.TestPlugin");
    // Two built-in workers plus the one added plug-in; the plug-in worker counts through its
    // plug-ins, as in the 1.2 fixture's eight built-in items and one plug-in.
    EXPECT_EQ(configuration.GetItemCount(), 3);
    // Disabling destroys the worker and lowers the count by one.
    configuration.EnableDesktopWorker(false);
    EXPECT_EQ(configuration.GetDesktopWorker(), nullptr);
    EXPECT_EQ(configuration.GetItemCount(), 2);
}

}  // namespace
}  // namespace velostra::test
