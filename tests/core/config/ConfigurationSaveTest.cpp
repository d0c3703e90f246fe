/*
 * Tests of Configuration::Save, mostly as round trips: Fill sets every general item through the
 * Enable methods and setters, Save writes it, and a second Configuration loads it back. Other
 * tests inspect the saved file with DOMDocument for section order, the version written and how
 * passwords and plug-in XML are stored. The rest check an empty configuration, a save that fails
 * on invalid plug-in XML, and a save into a folder that does not exist. Each test runs under
 * ConfigTest, so COM is initialised apartment-threaded first.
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

// A configuration with every general item, each field set away from its default.
void Fill(Configuration& configuration, int autoDetect) {
    configuration.SetName(L"Round trip");
    configuration.SetIconId(8);
    configuration.EnableNetworkDatabaseWorker(true);
    configuration.GetNetworkDatabaseWorker()->SetHosts(L"\r\n\t127.0.0.1 localhost\r\n10.1.1.1 build  \r\n");
    configuration.GetNetworkDatabaseWorker()->SetLmHosts(L"10.1.1.1 BUILD #PRE");

    configuration.EnableDomainWorker(true);
    // Each getter is called after the matching Enable, so it returns the worker that Enable
    // created.
    core::DomainWorker& domain = *configuration.GetDomainWorker();
    domain.SetNetBiosName(L"PC-1");
    domain.SetDnsDomainName(L"lab.example");
    domain.SetDnsHostName(L"pc-1");
    domain.SetDomainName(L"LAB");
    domain.SetType(L"DOMAIN");
    domain.SetUserAccount(L"LAB\\admin");
    // Angle brackets, both quote kinds and an ampersand check that the password survives writing
    // and reading the XML.
    domain.SetUserPassword(L"p<a>'ss\"&word");

    configuration.EnableSharedResourceWorker(true);
    configuration.GetSharedResourceWorker()->resources.emplace_back(L"DISKTREE", L"Data", L"D:\\Data", L"c", 3);
    // The second share has an empty path and comment and maxUses -1.
    configuration.GetSharedResourceWorker()->resources.emplace_back(L"PRINTQ", L"Ink", L"", L"", -1);

    configuration.EnableInternetOptionWorker(true);
    core::InternetOptionWorker& internet = *configuration.GetInternetOptionWorker();
    internet.autoConfigUrl = L"http://wpad/proxy.pac";
    // autoDetect comes from the caller so both values get round-tripped.
    internet.autoDetect = autoDetect;
    internet.proxyServer = L"http=proxy:80";
    internet.proxyBypass = L"*.lab;<local>";
    internet.connectTimeout = 1;
    internet.receiveTimeout = 2;
    // One time-out is -1 alongside 1 and 2 for the others.
    internet.sendTimeout = -1;
    internet.autoDialType = L"ENABLE_NO_NET_AUTODIAL";
    internet.defaultConnection = L"Dial";
    // Listed out of alphabetical order, so reading them back in this order shows the order is
    // kept.
    internet.homePages = {L"http://b/", L"http://a/"};

    configuration.EnableNetworkRedirectionWorker(true);
    configuration.GetNetworkRedirectionWorker()->redirections.emplace_back(L"Y:", L"\\\\s\\y", L"Net", L"", L"LAB\\u",
                                                                           L"secret");
    configuration.EnablePrinterWorker(true);
    configuration.GetPrinterWorker()->SetDefaultPrinter(L"Ink");

    configuration.EnableDesktopWorker(true);
    core::DesktopWorker& desktop = *configuration.GetDesktopWorker();
    desktop.SetWallPaperPath(L"C:\\wall.bmp");
    desktop.SetWallPaperStyle(L"MAX");
    desktop.SetScreenSaverPath(L"C:\\ss.scr");
    desktop.SetScreenSaverTimeout(900);
    // The colour -1 must be written and read back as -1.
    desktop.SetDesktopColor(-1);

    configuration.EnableExecutionWorker(true);
    configuration.GetExecutionWorker()->Append(core::CommandLine(L"b.exe", L"-x"));
    // Commands are also out of order; the second has an empty argument.
    configuration.GetExecutionWorker()->Append(core::CommandLine(L"a.exe", L""));

    configuration.EnableVelostraPluginWorker(true);
    core::Plugin* plugin = configuration.GetVelostraPluginWorker()->AddPlugin(L"Velostra.TestPlugin");
    // ASSERT_NE in a helper returns only from Fill; the calling test goes on with the
    // configuration filled up to this point.
    ASSERT_NE(plugin, nullptr);
    plugin->SetConfigurationValue(L"z", L"last");
    // The values are set in the order z then a; the read-back map is compared as a whole.
    plugin->SetConfigurationValue(L"a", L"first");
    // The plug-in XML is given as text here and becomes an element of the saved file.
    plugin->SetConfigurationXml(L"<Options level='3'/>");
}

TEST_F(ConfigTest, SavedGeneralSectionsReadBackUnchanged) {
    // Both autoDetect values run through the same save and load, each pass under its own trace
    // label.
    for (const int autoDetect : {1, 0}) {
        SCOPED_TRACE(autoDetect);
        Configuration original(L"C:\\cfg\\");
        Fill(original, autoDetect);
        const std::wstring path = ScratchDir(L"config-roundtrip") + L"\\config.xml";
        original.Save(path);

        Configuration loaded(L"C:\\cfg\\");
        loaded.Load(path);
        EXPECT_EQ(loaded.GetName(), L"Round trip");
        EXPECT_EQ(loaded.GetIconId(), 8);
        // Both configurations count the same items, so no section was lost or added.
        EXPECT_EQ(loaded.GetItemCount(), original.GetItemCount());

        EXPECT_EQ(loaded.GetNetworkDatabaseWorker()->GetHosts(), L"127.0.0.1 localhost\r\n10.1.1.1 build");
        EXPECT_EQ(loaded.GetNetworkDatabaseWorker()->GetLmHosts(), L"10.1.1.1 BUILD #PRE");

        const core::DomainWorker& domain = *loaded.GetDomainWorker();
        EXPECT_EQ(domain.GetNetBiosName(), L"PC-1");
        EXPECT_EQ(domain.GetDnsDomainName(), L"lab.example");
        EXPECT_EQ(domain.GetDnsHostName(), L"pc-1");
        EXPECT_EQ(domain.GetDomainName(), L"LAB");
        EXPECT_EQ(domain.GetType(), L"DOMAIN");
        EXPECT_EQ(domain.GetUserAccount(), L"LAB\\admin");
        // The special characters come back exactly as they were set.
        EXPECT_EQ(domain.GetUserPassword(), L"p<a>'ss\"&word");

        const auto& resources = loaded.GetSharedResourceWorker()->resources;
        ASSERT_EQ(resources.size(), 2u);
        EXPECT_EQ(resources[0].GetName(), L"Data");
        EXPECT_EQ(resources[0].GetPath(), L"D:\\Data");
        EXPECT_EQ(resources[0].GetComment(), L"c");
        EXPECT_EQ(resources[0].GetMaxUses(), 3);
        EXPECT_EQ(resources[1].GetType(), L"PRINTQ");
        EXPECT_EQ(resources[1].GetMaxUses(), -1);

        const core::InternetOptionWorker& internet = *loaded.GetInternetOptionWorker();
        EXPECT_EQ(internet.autoConfigUrl, L"http://wpad/proxy.pac");
        EXPECT_EQ(internet.autoDetect, autoDetect);
        EXPECT_EQ(internet.proxyServer, L"http=proxy:80");
        EXPECT_EQ(internet.proxyBypass, L"*.lab;<local>");
        EXPECT_EQ(internet.connectTimeout, 1);
        EXPECT_EQ(internet.receiveTimeout, 2);
        EXPECT_EQ(internet.sendTimeout, -1);
        EXPECT_EQ(internet.autoDialType, L"ENABLE_NO_NET_AUTODIAL");
        EXPECT_EQ(internet.defaultConnection, L"Dial");
        // Same order as set in Fill.
        EXPECT_EQ(internet.homePages, (std::vector<std::wstring>{L"http://b/", L"http://a/"}));

        const auto& drives = loaded.GetNetworkRedirectionWorker()->redirections;
        ASSERT_EQ(drives.size(), 1u);
        EXPECT_EQ(drives[0].GetLocalName(), L"Y:");
        EXPECT_EQ(drives[0].GetRemoteName(), L"\\\\s\\y");
        EXPECT_EQ(drives[0].GetProvider(), L"Net");
        EXPECT_EQ(drives[0].GetUserAccount(), L"LAB\\u");
        EXPECT_EQ(drives[0].GetUserPassword(), L"secret");

        EXPECT_EQ(loaded.GetPrinterWorker()->GetDefaultPrinter(), L"Ink");
        const core::DesktopWorker& desktop = *loaded.GetDesktopWorker();
        EXPECT_EQ(desktop.GetWallPaperPath(), L"C:\\wall.bmp");
        EXPECT_EQ(desktop.GetWallPaperStyle(), L"MAX");
        EXPECT_EQ(desktop.GetScreenSaverPath(), L"C:\\ss.scr");
        EXPECT_EQ(desktop.GetScreenSaverTimeout(), 900);
        EXPECT_EQ(desktop.GetDesktopColor(), -1);

        const auto& commands = loaded.GetExecutionWorker()->GetCommandLines();
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].GetCommand(), L"b.exe");
        EXPECT_EQ(commands[0].GetArgument(), L"-x");
        EXPECT_EQ(commands[1].GetCommand(), L"a.exe");

        const auto& plugins = loaded.GetVelostraPluginWorker()->GetPlugins();
        ASSERT_EQ(plugins.size(), 1u);
        EXPECT_EQ(plugins[0]->GetConfiguration(), (core::Plugin::ValueMap{{L"a", L"first"}, {L"z", L"last"}}));
        DOMDocument xml;
        // Parsed rather than compared as text, so formatting of the stored XML does not matter.
        xml.LoadXML(plugins[0]->GetConfigurationXml());
        EXPECT_EQ(xml.GetDocumentElement().GetName(), L"Options");
        EXPECT_EQ(xml.GetDocumentElement().GetAttribute(L"level"), L"3");
    }
}

TEST_F(ConfigTest, SavedFileHasTheSectionsInItemOrderAndPlainPasswords) {
    Configuration configuration(L"C:\\cfg\\");
    Fill(configuration, 1);
    const std::wstring path = ScratchDir(L"config-layout") + L"\\config.xml";
    configuration.Save(path);

    DOMDocument document;
    document.Load(path);
    const DOMElement root = document.GetDocumentElement();
    EXPECT_EQ(root.GetName(), L"Velostra");
    // The saved file is marked as version 1.2.
    EXPECT_EQ(root.GetAttribute(L"version"), L"1.2");
    std::vector<std::wstring> sections;
    // Collect the section names in file order.
    for (const DOMElement& section : root.GetChildElements()) {
        sections.push_back(section.GetName());
    }
    // Every item Fill enabled appears once, in this fixed order.
    EXPECT_EQ(sections, (std::vector<std::wstring>{L"NetworkDataBase", L"Domain", L"SharedResource", L"InternetOption",
                                                   L"NetworkRedirection", L"Printer", L"Desktop", L"Execution",
                                                   L"VelostraPlugin"}));
    // Other programs read the stored passwords as they are.
    EXPECT_EQ(root.SelectSingleNode(L"Domain").GetAttribute(L"userPassword"), L"p<a>'ss\"&word");
    EXPECT_EQ(root.SelectSingleNode(L"NetworkRedirection/Redirection").GetAttribute(L"userPassword"), L"secret");
    // The plug-in's own XML is an element of the file, not escaped text.
    EXPECT_FALSE(root.SelectSingleNode(L"VelostraPlugin/Plugin/ConfigurationXml/Options").IsNull());
}

TEST_F(ConfigTest, AnEmptyConfigurationSavesOnlyItsRoot) {
    Configuration configuration(L"C:\\cfg\\");
    configuration.SetName(L"Empty");
    const std::wstring path = ScratchDir(L"config-empty") + L"\\config.xml";
    // A configuration with a name but no enabled items.
    configuration.Save(path);

    DOMDocument document;
    document.Load(path);
    // No section element is written for an item that is not enabled.
    EXPECT_TRUE(document.GetDocumentElement().GetChildElements().empty());
    Configuration loaded(L"C:\\cfg\\");
    loaded.Load(path);
    EXPECT_EQ(loaded.GetName(), L"Empty");
    // No icon was set, so it reads 0.
    EXPECT_EQ(loaded.GetIconId(), 0);
    EXPECT_EQ(loaded.GetItemCount(), 0);
}

TEST_F(ConfigTest, AFailedSaveLeavesThePreviousFileWhole) {
    Configuration configuration(L"C:\\cfg\\");
    Fill(configuration, 1);
    const std::wstring path = ScratchDir(L"config-keep") + L"\\config.xml";
    // A first good save gives a file to compare against.
    configuration.Save(path);
    const std::string before = ReadBytes(path);
    ASSERT_FALSE(before.empty());

    // A plug-in text that is not XML stops the save before anything is written.
    configuration.GetVelostraPluginWorker()->GetPlugins()[0]->SetConfigurationXml(L"<Options level='3'");
    // The rename must not reach the file either.
    configuration.SetName(L"Changed");
    EXPECT_THROW(configuration.Save(path), InvalidFormatException);
    // The file is byte-for-byte what the first save wrote.
    EXPECT_EQ(ReadBytes(path), before);

    Configuration loaded(L"C:\\cfg\\");
    loaded.Load(path);
    // Loading still shows the first save's name.
    EXPECT_EQ(loaded.GetName(), L"Round trip");
}

TEST_F(ConfigTest, SavingIntoAMissingFolderFails) {
    Configuration configuration(L"C:\\cfg\\");
    configuration.SetName(L"Nowhere");
    // The missing subfolder is not created by Save.
    const std::wstring path = ScratchDir(L"config-nofolder") + L"\\missing\\config.xml";
    // Only the base Exception type is required here.
    EXPECT_THROW(configuration.Save(path), Exception);
    // No file exists at the path after the failure.
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace velostra::test
