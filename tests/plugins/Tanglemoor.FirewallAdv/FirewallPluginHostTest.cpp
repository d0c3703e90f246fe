// The installed firewall plug-in driven through the host against Wine's own
// firewall policy, whose profile reads and writes are not implemented.
#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "core/plugin/Plugin.h"
#include "foundation/ComApartmentGuard.h"

namespace velostra::test {
namespace {

using core::Plugin;

std::unique_ptr<Plugin> MakePlugin() {
    const std::wstring folder = ProgramDir() + L"\\plugins\\Tanglemoor.FirewallAdv\\";
    auto plugin = std::make_unique<Plugin>(
        L"Tanglemoor.FirewallAdv", core::PluginType::Normal, L"{B9A32A82-CC49-4FD0-858A-5F2E8DF44B03}",
        folder + L"Tanglemoor.FirewallAdv.dll", L"Windows Firewall", L"", L"", L"", true,
        Plugin::ValueMap{{L"UnknownError", L"firewall failed"}, {L"ParseError", L"unreadable"}}, L"",
        ScratchDir(L"firewall-private") + L"\\");
    plugin->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
    plugin->Initialize();
    EXPECT_EQ(core::PluginStatus::Ready, plugin->GetStatus());
    return plugin;
}

TEST(FirewallPluginHostTest, CapturesAndRestoresWhatWinesFirewallReports) {
    ComApartmentGuard com;
    ASSERT_TRUE(SUCCEEDED(com.Initialize(COINIT_APARTMENTTHREADED)));
    std::wstring captured;
    {
        auto plugin = MakePlugin();
        EXPECT_EQ(1u, plugin->GetPages().size()) << "the plug-in is its own page";
        ASSERT_EQ(1, plugin->GetPluginConfiguration());
        // Wine answers no profile state and no exclusions: nothing of them
        // is stored, so a restore leaves them as they are.
        captured = plugin->GetConfigurationXml();
        EXPECT_EQ(L"<Policy2/>\r\n", captured) << "MSXML ends its text with a line break";
        EXPECT_EQ((Plugin::ValueMap{{L"FwRulesCount", L"0"}}), plugin->GetConfiguration());
    }
    {
        auto plugin = MakePlugin();
        plugin->SetConfigurationXml(captured);
        plugin->SetConfigurationValue(L"FwRulesCount", L"0");
        EXPECT_EQ(1, plugin->SetPluginConfiguration());
    }
    {
        auto plugin = MakePlugin();
        plugin->SetConfigurationXml(L"<Policy2 FirewallEnabled.Domain=\"TRUE\"/>");
        EXPECT_EQ(0, plugin->SetPluginConfiguration()) << "Wine cannot switch a profile";
        ASSERT_FALSE(plugin->GetMessages().empty());
        EXPECT_EQ(L"firewall failed", plugin->GetMessages().back().text);
    }
}

}  // namespace
}  // namespace velostra::test
