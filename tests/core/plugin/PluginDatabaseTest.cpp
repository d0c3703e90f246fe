/*
 * Tests PluginDatabase against throwaway plugins folders. Each test writes plugin.xml definitions
 * through ScratchPlugins, builds a database over that folder with a locale and a configuration
 * folder, then checks what IsInstalled, GetPluginXmlPath, CreatePlugin, CreateAll and the static
 * ParseVersion return. The fixture is PluginHostTest, so every test runs in a single-threaded COM
 * apartment. Definition wraps root attributes and a Module element into one Plugin document, so
 * most cases differ only in the attributes they pass.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "PluginHostTestSupport.h"
#include "TestPaths.h"
#include "core/plugin/PluginDatabase.h"
#include "foundation/Exception.h"

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using velostra::core::Plugin;
using velostra::core::PluginDatabase;
using velostra::core::PluginStatus;
using velostra::core::PluginType;

namespace velostra::test {
namespace {

// The default Module supplies a class id and a code base, so the result is a complete definition
// unless a test passes its own module text.
std::string Definition(const std::string& rootAttributes, const std::string& module = "<Module classId='{5B0C8E11-6A3D-4C0E-9F21-7E5A2B9C4D10}' codeBase='TestPlugin.dll'/>") {
    return "<Plugin " + rootAttributes + ">" + module + "</Plugin>";
}

using PluginDatabaseTest = PluginHostTest;

// Only q has a plugin_de.xml, so with locale de q resolves to the localised file while p falls
// back to plugin.xml, and the name comes from the localised file.
TEST_F(PluginDatabaseTest, TheLocalisedDefinitionWinsWhenPresent) {
    ScratchPlugins plugins(L"plugindb-locale");
    plugins.Write(L"p\\plugin.xml", Definition("version='1.1' name='plain'"));
    plugins.Write(L"q\\plugin.xml", Definition("version='1.1' name='plain'"));
    plugins.Write(L"q\\plugin_de.xml", Definition("version='1.1' name='deutsch'"));
    // The arguments are the plugins folder, the locale and the configuration folder that later
    // feeds GetPrivateFilePathPrefix.
    PluginDatabase database(plugins.Folder(), L"de", L"C:\\cfg\\");

    EXPECT_EQ(plugins.Folder() + L"p\\plugin.xml", database.GetPluginXmlPath(L"p"));
    EXPECT_EQ(plugins.Folder() + L"q\\plugin_de.xml", database.GetPluginXmlPath(L"q"));
    EXPECT_EQ(L"deutsch", database.CreatePlugin(L"q")->GetName());
}

TEST_F(PluginDatabaseTest, OnlyAFolderNameUnderPluginsIsAPluginId) {
    ScratchPlugins plugins(L"plugindb-ids");
    // A definition right beside the plugins folder, and one inside it.
    plugins.Write(L"..\\plugindb-outside\\plugin.xml", Definition("version='1.1'"));
    plugins.Write(L"Inside\\plugin.xml", Definition("version='1.1'"));
    PluginDatabase database(plugins.Folder(), L"", L"C:\\cfg\\");

    EXPECT_TRUE(database.IsInstalled(L"Inside"));
    // Each id must be neither installed nor creatable: parent paths with either slash, a path that
    // walks out and back in, the dot names, the empty id, a drive-relative form, a trailing
    // backslash, an absent folder and a wildcard.
    for (const wchar_t* id : {L"..\\plugindb-outside", L"../plugindb-outside", L"Inside\\..\\Inside", L"..", L".", L"", L"C:Inside",
                              L"Inside\\", L"Missing", L"In*"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(database.IsInstalled(id));
        EXPECT_THROW(database.CreatePlugin(id), NotFoundException);
    }
}

TEST_F(PluginDatabaseTest, DefinitionsAreNormalisedByVersion) {
    ScratchPlugins plugins(L"plugindb-versions");
    // Version 1.0, or no version at all, ignores type and requireAdministrator, though
    // hidden='TRUE' still gives System; version 1.1 honours only the upper-case spellings, so
    // 'true' and 'bootstrap' give Normal and false; type='SYSTEM' gives System even with
    // hidden='FALSE'.
    const struct {
        const char* id;
        const char* attributes;
        PluginType type;
        bool requireAdministrator;
    } cases[] = {
        {"v10", "version='1.0' requireAdministrator='TRUE' type='BOOTSTRAP'", PluginType::Normal, false},
        {"v10hidden", "requireAdministrator='TRUE' hidden='TRUE'", PluginType::System, false},
        {"v11", "version='1.1' requireAdministrator='TRUE' type='BOOTSTRAP'", PluginType::Bootstrap, true},
        {"v11plain", "version='1.1'", PluginType::Normal, false},
        {"v11lower", "version='1.1' requireAdministrator='true' type='bootstrap'", PluginType::Normal, false},
        {"v11system", "version='1.1' type='SYSTEM' hidden='FALSE'", PluginType::System, false},
    };
    for (const auto& c : cases) {
        // The ids are plain ASCII, so widening each char one by one yields the wide folder name.
        const std::wstring id(c.id, c.id + std::strlen(c.id));
        plugins.Write(id + L"\\plugin.xml", Definition(c.attributes));
    }
    PluginDatabase database(plugins.Folder(), L"", L"C:\\cfg\\");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto plugin = database.CreatePlugin(std::wstring(c.id, c.id + std::strlen(c.id)));
        EXPECT_EQ(PluginStatus::Ready, plugin->GetStatus());
        EXPECT_EQ(c.type, plugin->GetType());
        EXPECT_EQ(c.requireAdministrator, plugin->GetRequireAdministrator());
    }
}

// Version 2.0 is unknown: the name is still read, but the module's class id, path and parameters
// stay empty and the status is NotSupported.
TEST_F(PluginDatabaseTest, AnUnknownVersionGivesStatusOneWithoutModule) {
    ScratchPlugins plugins(L"plugindb-unsupported");
    plugins.Write(L"future\\plugin.xml",
                  Definition("version='2.0' name='Future'",
                             "<Module classId='{5B0C8E11-6A3D-4C0E-9F21-7E5A2B9C4D10}' codeBase='x.dll'>"
                             "<Parameter name='a' value='1'/></Module>"));
    PluginDatabase database(plugins.Folder(), L"", L"C:\\cfg\\");
    auto plugin = database.CreatePlugin(L"future");

    EXPECT_EQ(PluginStatus::NotSupported, plugin->GetStatus());
    EXPECT_EQ(L"Future", plugin->GetName());
    EXPECT_EQ(L"", plugin->GetClassId());
    EXPECT_EQ(L"", plugin->GetModulePath());
    EXPECT_TRUE(plugin->GetParameters().empty());
}

TEST_F(PluginDatabaseTest, ModuleClassLibraryAndParametersComeFromTheDefinition) {
    ScratchPlugins plugins(L"plugindb-module");
    plugins.Write(L"p\\plugin.xml",
                  Definition("version='1.1' name='N' description='D' support='S'",
                             "<Module classId='Some.ProgId' codeBase='lib\\p.dll'>"
                             "<Parameter name='a' value='1'/><Parameter name='' value='dropped'/>"
                             "<Parameter name='a' value='2'/><Parameter name='b' value='%s'/></Module>"));
    // The configuration folder given here becomes the start of the private file path prefix
    // checked below.
    PluginDatabase database(plugins.Folder(), L"", L"C:\\cfg\\office\\");
    auto plugin = database.CreatePlugin(L"p");

    EXPECT_EQ(L"Some.ProgId", plugin->GetClassId());
    // The code base is taken relative to the plug-in's own folder, not to the plugins folder.
    EXPECT_EQ(plugins.Folder() + L"p\\lib\\p.dll", plugin->GetModulePath());
    // The nameless parameter is dropped, the second 'a' overrides the first, and '%s' is kept as
    // written.
    EXPECT_EQ((Plugin::ValueMap{{L"a", L"2"}, {L"b", L"%s"}}), plugin->GetParameters());
    EXPECT_EQ(L"D", plugin->GetDescription());
    EXPECT_EQ(L"S", plugin->GetSupport());
    EXPECT_EQ(L"C:\\cfg\\office\\p.", plugin->GetPrivateFilePathPrefix());
    // No plugin.png of its own: the plugins folder's shared icon.
    EXPECT_EQ(plugins.Folder() + L"plugin.png", plugin->GetIconPath());

    plugins.Write(L"p\\plugin.png", "png");
    // A fresh database is built after the icon is written, and it picks the plug-in's own
    // plugin.png over the shared one.
    PluginDatabase nextRun(plugins.Folder(), L"", L"C:\\cfg\\office\\");
    EXPECT_EQ(plugins.Folder() + L"p\\plugin.png", nextRun.CreatePlugin(L"p")->GetIconPath());
}

// User refers to Base, while the other three refer to a definition of unknown version, to an
// absent folder, and to a path leaving the plugins folder.
TEST_F(PluginDatabaseTest, AReferencedModuleSuppliesClassAndLibrary) {
    ScratchPlugins plugins(L"plugindb-ref");
    plugins.Write(L"Base\\plugin.xml",
                  Definition("version='1.1'", "<Module classId='{11111111-2222-3333-4444-555555555555}' "
                                              "codeBase='base.dll'><Parameter name='a' value='base'/>"
                                              "<Parameter name='b' value='base'/></Module>"));
    plugins.Write(L"Old\\plugin.xml", Definition("version='3.0'"));
    plugins.Write(L"User\\plugin.xml", Definition("version='1.1'", "<Module ref='Base' codeBase='own.dll'>"
                                                                   "<Parameter name='b' value='own'/></Module>"));
    plugins.Write(L"UsesOld\\plugin.xml", Definition("version='1.1'", "<Module ref='Old'/>"));
    plugins.Write(L"UsesMissing\\plugin.xml", Definition("version='1.1'", "<Module ref='Missing'/>"));
    plugins.Write(L"UsesOutside\\plugin.xml", Definition("version='1.1'", "<Module ref='..\\User'/>"));
    PluginDatabase database(plugins.Folder(), L"", L"C:\\cfg\\");

    auto user = database.CreatePlugin(L"User");
    EXPECT_EQ(PluginStatus::Ready, user->GetStatus());
    EXPECT_EQ(L"{11111111-2222-3333-4444-555555555555}", user->GetClassId());
    // The library is Base's code base under Base's folder; User's own codeBase='own.dll' has no
    // effect.
    EXPECT_EQ(plugins.Folder() + L"Base\\base.dll", user->GetModulePath());
    // Parameters merge: 'a' comes only from Base, while User's 'b' replaces Base's 'b'.
    EXPECT_EQ((Plugin::ValueMap{{L"a", L"base"}, {L"b", L"own"}}), user->GetParameters());

    // Referring to an unsupported definition passes NotSupported on; a missing or outside
    // reference throws the same error as an unknown id.
    EXPECT_EQ(PluginStatus::NotSupported, database.CreatePlugin(L"UsesOld")->GetStatus());
    EXPECT_THROW(database.CreatePlugin(L"UsesMissing"), NotFoundException);
    EXPECT_THROW(database.CreatePlugin(L"UsesOutside"), NotFoundException);
}

TEST_F(PluginDatabaseTest, ADefinitionIsReadOnceAndItsItemsShareIt) {
    ScratchPlugins plugins(L"plugindb-once");
    plugins.Write(L"p\\plugin.xml",
                  Definition("version='1.1' name='first'",
                             "<Module classId='Some.ProgId' codeBase='p.dll'><Parameter name='a' value='1'/></Module>"));
    PluginDatabase database(plugins.Folder(), L"", L"C:\\cfg\\");
    auto first = database.CreatePlugin(L"p");
    first->SetConfigurationValue(L"k", L"v");

    // Changed or gone on disk: the run keeps what it read first.
    plugins.Write(L"p\\plugin.xml", Definition("version='1.1' name='second'"));
    // The database keeps the first definition it read for p, so the rewritten file is not seen.
    auto second = database.CreatePlugin(L"p");
    EXPECT_EQ(L"first", second->GetName());
    EXPECT_EQ((Plugin::ValueMap{{L"a", L"1"}}), second->GetParameters());
    // Each item still has its own plug-in state.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(second->GetConfiguration().empty());
    // Even a broken file on disk changes nothing for p once its definition has been read.
    plugins.Write(L"p\\plugin.xml", "<Plugin version='1.1'>");
    EXPECT_TRUE(database.IsInstalled(L"p"));
    EXPECT_EQ(L"first", database.CreatePlugin(L"p")->GetName());

    // A broken definition is not kept: it throws for every item naming it.
    plugins.Write(L"q\\plugin.xml", "<Plugin version='1.1'>");
    // A parse failure is not cached, so once the file is mended the next CreatePlugin reads it
    // again and succeeds.
    EXPECT_THROW(database.CreatePlugin(L"q"), InvalidFormatException);
    plugins.Write(L"q\\plugin.xml", Definition("version='1.1' name='mended'"));
    EXPECT_EQ(L"mended", database.CreatePlugin(L"q")->GetName());

    // Another run reads the definition anew.
    PluginDatabase nextRun(plugins.Folder(), L"", L"C:\\cfg\\");
    // A new database reads p from disk again and meets the broken file left by the earlier write.
    EXPECT_THROW(nextRun.CreatePlugin(L"p"), InvalidFormatException);
}

TEST_F(PluginDatabaseTest, BrokenDefinitionsThrow) {
    ScratchPlugins plugins(L"plugindb-broken");
    // One root is never closed; the other is well formed but has no Module. Both must throw
    // InvalidFormatException.
    plugins.Write(L"Malformed\\plugin.xml", "<Plugin version='1.1'>");
    plugins.Write(L"NoModule\\plugin.xml", "<Plugin version='1.1'/>");
    PluginDatabase database(plugins.Folder(), L"", L"C:\\cfg\\");

    EXPECT_THROW(database.CreatePlugin(L"Malformed"), InvalidFormatException);
    EXPECT_THROW(database.CreatePlugin(L"NoModule"), InvalidFormatException);
}

TEST_F(PluginDatabaseTest, TargetVersionTextsParseAsMajorMinorServicePack) {
    // Texts take the form major.minor-servicePack, and each part counts only its leading digits:
    // "5-2" has no minor, so it gives 5, 0, 2; "-1" has an empty major, so it gives 0, 0, 1; an
    // overflowing major is clamped to INT_MAX.
    const struct {
        const wchar_t* text;
        int major, minor, servicePack;
    } cases[] = {{L"6.1-1", 6, 1, 1}, {L"10", 10, 0, 0}, {L"6.2", 6, 2, 0}, {L"", 0, 0, 0},
                 {L"x.y", 0, 0, 0},   {L"5-2", 5, 0, 2},  {L"6.1-x", 6, 1, 0},
                 // Only leading digits count: a sign or a blank is no number.
                 {L"-1", 0, 0, 1},    {L" 6.+1", 0, 0, 0}, {L"99999999999", INT_MAX, 0, 0}};
    for (const auto& c : cases) {
        const PluginDatabase::Version version = PluginDatabase::ParseVersion(c.text);
        EXPECT_EQ(c.major, version.major) << c.text;
        EXPECT_EQ(c.minor, version.minor) << c.text;
        EXPECT_EQ(c.servicePack, version.servicePack) << c.text;
    }
}

TEST_F(PluginDatabaseTest, TargetOsBoundsAreCheckedAgainstTheRunningWindows) {
    // The bounds are built from the running Windows version, so the expected statuses hold on any
    // machine.
    OSVERSIONINFOEXW running = {};
    running.dwOSVersionInfoSize = sizeof(running);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&running)));
#pragma GCC diagnostic pop
    const std::string major = std::to_string(running.dwMajorVersion);
    const std::string minor = std::to_string(running.dwMinorVersion);
    const std::string servicePack = std::to_string(running.wServicePackMajor);
    const struct {
        const char* id;
        std::string bounds;
        PluginStatus status;
    } cases[] = {
        {"exact", "minVersion='" + major + "." + minor + "' maxVersion='" + major + "." + minor + "-" + servicePack + "'",
         PluginStatus::Ready},
        {"future", "minVersion='" + std::to_string(running.dwMajorVersion + 1) + "'", PluginStatus::WindowsNotSupported},
        {"past", "maxVersion='" + std::to_string(running.dwMajorVersion - 1) + ".9-9'",
         PluginStatus::WindowsNotSupported},
        {"newerSp", "minVersion='" + major + "." + minor + "-" + std::to_string(running.wServicePackMajor + 1) + "'",
         PluginStatus::WindowsNotSupported},
        {"unbounded", "minVersion='' maxVersion='0.5'", PluginStatus::Ready},
    };
    ScratchPlugins plugins(L"plugindb-targetos");
    for (const auto& c : cases) {
        const std::wstring id(c.id, c.id + std::strlen(c.id));
        plugins.Write(id + L"\\plugin.xml",
                      Definition("version='1.1'", "<Module classId='x' codeBase='x.dll'><TargetOS " + c.bounds +
                                                      "/></Module>"));
    }
    PluginDatabase database(plugins.Folder(), L"", L"C:\\cfg\\");
    for (const auto& c : cases) {
        EXPECT_EQ(c.status, database.CreatePlugin(std::wstring(c.id, c.id + std::strlen(c.id)))->GetStatus())
            << c.id;
    }
}

// Definitions here cover a normal one, an unknown version, a SYSTEM type, an unreadable file, a
// folder without plugin.xml and a plugin.xml lying loose in the plugins folder.
TEST_F(PluginDatabaseTest, CreateAllListsInstalledNonSystemPluginsAndLogsBrokenOnes) {
    ScratchPlugins plugins(L"plugindb-all");
    plugins.Write(L"A\\plugin.xml", Definition("version='1.1' name='A'"));
    plugins.Write(L"Future\\plugin.xml", Definition("version='9.0' name='Future'"));
    plugins.Write(L"Hidden\\plugin.xml", Definition("version='1.1' type='SYSTEM'"));
    plugins.Write(L"Broken\\plugin.xml", "<Plugin");
    plugins.Write(L"Empty\\readme.txt", "no definition");
    plugins.Write(L"plugin.xml", Definition("version='1.1' name='plain file'"));
    PluginDatabase database(plugins.Folder(), L"", L"C:\\cfg\\");
    // The watch starts before CreateAll, so only the text logged by that call is checked.
    ErrorLogWatch log;

    std::vector<std::wstring> names;
    for (const auto& plugin : database.CreateAll()) {
        names.push_back(plugin->GetName());
    }
    // Only A and Future are listed: a NotSupported plug-in is still listed, while the system,
    // broken, empty-folder and loose-file entries are left out.
    EXPECT_THAT(names, UnorderedElementsAre(L"A", L"Future"));
    // The broken definition is skipped, not thrown, and leaves a log line naming CreateAll and the
    // failed load.
    EXPECT_THAT(log.NewText(), HasSubstr(L"<PluginDatabase::CreateAll> DOMDocument::Load"));
}

}  // namespace
}  // namespace velostra::test
