/*
 * Checks how VelostraPluginWorker turns plug-in ids into Plugin objects from an installed plug-ins
 * folder. Accepted ids yield a configured plug-in that can then be initialised and captured,
 * refused ids add nothing, and lookup is by exact id. The library path is set on the returned
 * plug-in before Initialize.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PluginHostTestSupport.h"
#include "core/plugin/VelostraPluginWorker.h"

using velostra::core::Plugin;
using velostra::core::PluginStatus;
using velostra::core::PluginType;
using velostra::core::VelostraPluginWorker;

namespace velostra::test {
namespace {

using VelostraPluginWorkerTest = PluginHostTest;

TEST_F(VelostraPluginWorkerTest, BuildsAnInstalledPluginThatCapturesThroughItsDefinition) {
    VelostraPluginWorker worker(TestPluginsFolder(), L"", L"C:\\cfg\\office");
    Plugin* plugin = worker.AddPlugin(L"Velostra.TestPlugin");
    ASSERT_NE(nullptr, plugin);
    EXPECT_EQ(PluginType::Bootstrap, plugin->GetType());
    // The private file prefix is the configuration folder, a backslash, the id and a trailing dot.
    EXPECT_EQ(L"C:\\cfg\\office\\Velostra.TestPlugin.", plugin->GetPrivateFilePathPrefix());
    EXPECT_TRUE(worker.RequireAdministrator());

    plugin->SetLibraryPath(LibraryPath());
    plugin->Initialize();
    ASSERT_EQ(PluginStatus::Ready, plugin->GetStatus());
    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    // The pairs come from the definition's Capture parameters, which the double turns into A and
    // B.
    EXPECT_EQ((Plugin::ValueMap{{L"A", L"1"}, {L"B", L"two"}}), plugin->GetConfiguration());
}

// Paths that climb out of or back into the folder, a trailing separator and an uninstalled id all
// return nullptr. With nothing added, no administrator rights are needed.
TEST_F(VelostraPluginWorkerTest, IdsThatAreNotInstalledPluginFoldersAreRefused) {
    VelostraPluginWorker worker(TestPluginsFolder(), L"", L"C:\\cfg\\office");
    for (const wchar_t* id : {L"..\\plugins\\Velostra.TestPlugin", L"Velostra.TestPlugin\\..\\Velostra.TestPlugin",
                              L"..", L"Velostra.TestPlugin/", L"Velostra.NotInstalled"}) {
        EXPECT_EQ(nullptr, worker.AddPlugin(id)) << id;
    }
    EXPECT_TRUE(worker.GetPlugins().empty());
    EXPECT_FALSE(worker.RequireAdministrator());
}

TEST_F(VelostraPluginWorkerTest, FindPluginMatchesTheIdExactly) {
    VelostraPluginWorker worker(TestPluginsFolder(), L"", L"C:\\cfg");
    Plugin* plugin = worker.AddPlugin(L"Velostra.TestPlugin");
    EXPECT_EQ(plugin, worker.FindPlugin(L"Velostra.TestPlugin"));
    // Lookup is case-sensitive.
    EXPECT_EQ(nullptr, worker.FindPlugin(L"velostra.testplugin"));
}

}  // namespace
}  // namespace velostra::test
