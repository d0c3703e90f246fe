// The firewall plug-in's page under Xvfb over a fake firewall: the rules
// listed once, the kept ones ticked, Apply taking the ticked ones into the
// capture, and every firewall object let go with the plug-in.
#include <windows.h>
#include <comdef.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "FakeFirewall.h"
#include "FakePluginSite.h"
#include "VelostraLibDictionary.h"
#include "Screenshot.h"
#include "foundation/ComApartmentGuard.h"
#include "platform/com/ComObject.h"
#include "plugins/Tanglemoor.FirewallAdv/CPluginImpl.h"

namespace velostra::test {
namespace {

// Reads one list-view cell of up to 255 characters, and cuts off a longer text.
std::wstring CellText(HWND list, int item, int column) {
    wchar_t text[256] = L"";
    ListView_GetItemText(list, item, column, text, 256);
    return text;
}

// Empties the thread's message queue twenty times with 20 ms pauses, about 400 ms in all, so
// painting and posted messages finish before the screenshot.
void Pump() {
    MSG message;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
}

TEST(FirewallPageTest, ListsTheRulesOnceTicksTheKeptOnesAndCapturesTheTickedOnes) {
    ComApartmentGuard com;
    ASSERT_TRUE(SUCCEEDED(com.Initialize(COINIT_APARTMENTTHREADED)));
    // Taken before any fake exists, and compared after the inner scope has released the plug-in,
    // site and page.
    const long live = LiveFirewallFakes();
    auto firewall = std::make_shared<FakeFirewall>();
    // The masks are 3 (domain and private), 7 (all three) and 4 (public). The third name contains
    // the separator "|".
    firewall->rules = {{L"Remote Desktop", 3, true}, {L"File and Printer Sharing", 7, false}, {L"Core | Networking", 4, true}};
    {
        FakePluginSite* site = nullptr;
        const auto object = FakePluginSite::Make(
            site, {{L"String.Name", L"Name"}, {L"String.Profile", L"Profile"}, {L"String.Enabled", L"Enabled"},
                   {L"String.Yes", L"Yes"}, {L"String.No", L"No"}, {L"String.All", L"All"},
                   {L"String.Domain", L"Domain"}, {L"String.Private", L"Private"}, {L"String.Public", L"Public"}});
        // The previous capture kept only the rule with mask 7, so only the second row is expected
        // ticked.
        site->PreviousConfiguration()->put_Item(_bstr_t(L"FwRulesCount"), _bstr_t(L"1"));
        site->PreviousConfiguration()->put_Item(_bstr_t(L"FwRules.0"), _bstr_t(L"File and Printer Sharing|7|DISABLED"));

        Microsoft::WRL::ComPtr<IPlugin> plugin;
        ASSERT_HRESULT_SUCCEEDED(com::ComObject<CPluginImpl>::Create(plugin, FakeFirewall::Factory(firewall)));
        ASSERT_HRESULT_SUCCEEDED(plugin->Initialize(object.Get()));
        // As a host does: the offered page is taken out of the site.
        Microsoft::WRL::ComPtr<IPluginPages> pages;
        object->get_PluginPages(pages.GetAddressOf());
        long count = 0;
        pages->get_Count(&count);
        ASSERT_EQ(1, count);
        // The test then takes the page from the plug-in itself through IPropertyPage.
        pages->Clear();
        Microsoft::WRL::ComPtr<IPropertyPage> page;
        ASSERT_HRESULT_SUCCEEDED(plugin.As(&page));

        HWND frame = CreateWindowExW(0, L"STATIC", L"Firewall page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 620,
                                     260, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, frame);
        RECT area{8, 8, 600, 220};
        ASSERT_HRESULT_SUCCEEDED(page->Activate(frame, &area, FALSE));
        ASSERT_HRESULT_SUCCEEDED(page->Show(SW_SHOW));
        HWND dialog = FindWindowExW(frame, nullptr, L"#32770", nullptr);
        HWND list = GetDlgItem(dialog, 202);
        ASSERT_NE(nullptr, list);
        ASSERT_EQ(3, ListView_GetItemCount(list));
        EXPECT_EQ(L"Remote Desktop", CellText(list, 0, 0));
        // Mask 3 names Private before Domain.
        EXPECT_EQ(L"Private, Domain", CellText(list, 0, 1));
        EXPECT_EQ(L"Yes", CellText(list, 0, 2));
        EXPECT_EQ(L"All", CellText(list, 1, 1));
        EXPECT_EQ(L"No", CellText(list, 1, 2));
        EXPECT_FALSE(ListView_GetCheckState(list, 0));
        EXPECT_TRUE(ListView_GetCheckState(list, 1));
        EXPECT_FALSE(ListView_GetCheckState(list, 2));
        Pump();
        SaveScreenshot(frame, L"firewall-page.png");

        // Hiding and showing again must not fill the list a second time, so the count stays 3.
        page->Show(SW_HIDE);
        page->Show(SW_SHOW);
        EXPECT_EQ(3, ListView_GetItemCount(list)) << "filled once";
        ListView_SetCheckState(list, 1, FALSE);
        ListView_SetCheckState(list, 2, TRUE);
        // The row is ticked while the list still shows it as Yes, but the rule is now disabled.
        // The captured text must therefore read DISABLED.
        firewall->rules[2].enabled = false;  // Apply reads the rule as it is now
        EXPECT_EQ(S_OK, page->Apply());
        EXPECT_HRESULT_SUCCEEDED(page->Deactivate());
        DestroyWindow(frame);

        long result = 0;
        // Stores what Apply selected: one rule, with the state it has now.
        ASSERT_HRESULT_SUCCEEDED(plugin->GetSystemConfiguration(&result));
        EXPECT_EQ(1, result);
        EXPECT_EQ(L"1", DictionaryValue(site->configuration.Get(), L"FwRulesCount"));
        EXPECT_EQ(L"Core | Networking|4|DISABLED", DictionaryValue(site->configuration.Get(), L"FwRules.0"));
    }
    EXPECT_EQ(live, LiveFirewallFakes()) << "a firewall object outlived the plug-in";
}

}  // namespace
}  // namespace velostra::test
