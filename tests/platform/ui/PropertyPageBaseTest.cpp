/*
 * Tests PropertyPageBase as a COM property page, created through ComObject and used only through
 * IPropertyPage. EditPage adds the plug-in's own rules: an EN_CHANGE from the edit box marks the
 * page dirty, and OnApply and OnShowPage are overridden. RecordingSite keeps each status flag the
 * page reports. The tests follow the host's order of calls: SetPageSite and GetPageInfo, then
 * Activate, which creates the window hidden inside HostDialog, then Show, Move,
 * TranslateAccelerator and Apply, and finally Deactivate, which destroys the window.
 */
#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include "PlatformUiTestIds.h"
#include "platform/com/ComObject.h"
#include "platform/ui/ModelessDialog.h"
#include "platform/ui/PropertyPageBase.h"

namespace velostra::ui {
namespace {

using Microsoft::WRL::ComPtr;

// A plug-in page: Apply refuses an empty edit box, Show fills the static.
class EditPage : public PropertyPageBase {
public:
    // The route is registered in the constructor, before any window exists, and fires only for
    // EN_CHANGE. Setting the edit's text sends that code.
    EditPage() : PropertyPageBase(IDD_CHILD_PAGE, ::GetModuleHandleW(nullptr)) {
        RouteCommand(IDC_PAGE_EDIT, [this](WORD code) {
            if (code == EN_CHANGE) {
                SetDirty(true);
            }
        });
    }
    void* FindInterface(REFIID iid) noexcept { return com::CastTo<IPropertyPage>(this, iid); }
    // Counts OnShowPage calls, so the test can tell that Show reached the override.
    int shows = 0;

protected:
    // An empty edit box makes Apply answer S_FALSE and leaves the page dirty. Any text clears the
    // dirty state.
    HRESULT OnApply() override {
        if (::GetWindowTextLengthW(GetItem(IDC_PAGE_EDIT)) == 0) {
            return S_FALSE;
        }
        SetDirty(false);
        return S_OK;
    }
    void OnShowPage(UINT) override {
        ++shows;
        ::SetDlgItemTextW(GetHandle(), IDC_PAGE_STATIC, L"Shown");
    }
};

// Records what the page tells its site.
class RecordingSite : public IPropertyPageSite {
public:
    void* FindInterface(REFIID iid) noexcept { return com::CastTo<IPropertyPageSite>(this, iid); }
    // Records each flags value in the order the page reports it; the other site methods are not
    // exercised.
    STDMETHODIMP OnStatusChange(DWORD flags) override {
        changes.push_back(flags);
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
    std::vector<DWORD> changes;
};

class HostDialog : public ModelessDialog {
public:
    HostDialog() : ModelessDialog(IDD_HOST, ::GetModuleHandleW(nullptr)) {}
};

// Turns the window's screen rectangle into the parent's client coordinates. The RECT is mapped as
// its two corner points.
RECT WindowRectIn(HWND window, HWND parent) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Builds a key-down message by hand, so IsDialogMessage and TranslateAccelerator can be fed one
// without a real key press.
MSG KeyDown(HWND target, WPARAM key) {
    MSG message{};
    message.hwnd = target;
    message.message = WM_KEYDOWN;
    message.wParam = key;
    return message;
}

TEST(PropertyPageBase, LivesWithoutSiteOrObjectsFromActivateToDeactivate) {
    HostDialog host;
    host.Create(nullptr);
    ::ShowWindow(host.GetHandle(), SW_SHOW);
    ComPtr<IPropertyPage> page;
    // The page object is reached through its interface pointer, so the test can read its window
    // handle and show count.
    ASSERT_EQ(com::ComObject<EditPage>::Create(page), S_OK);
    auto* impl = static_cast<EditPage*>(page.Get());
    EXPECT_EQ(page->SetPageSite(nullptr), S_OK);
    // Show before Activate has no window to act on and answers E_UNEXPECTED.
    EXPECT_EQ(page->Show(SW_SHOW), E_UNEXPECTED) << "no window yet";

    // The page's size is the one the dialog manager gives the template.
    PROPPAGEINFO info{};
    // The caller owns pszTitle and frees it with CoTaskMemFree.
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, L"Child Page");
    ::CoTaskMemFree(info.pszTitle);
    // A probe dialog from the same template converts the 200 by 60 dialog units to pixels with the
    // same font. The page's size may differ from that by two pixels of rounding.
    RECT units{0, 0, 200, 60};
    const HWND probe = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CHILD_PAGE),
                                            host.GetHandle(), [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ::MapDialogRect(probe, &units);
    ::DestroyWindow(probe);
    EXPECT_NEAR(info.size.cx, units.right, 2);
    EXPECT_NEAR(info.size.cy, units.bottom, 2);

    const RECT area{10, 10, 10 + info.size.cx, 10 + info.size.cy};
    // The window is created at the area's top-left corner, as a child of the host.
    ASSERT_EQ(page->Activate(host.GetHandle(), &area, FALSE), S_OK);
    const HWND window = impl->GetHandle();
    ASSERT_TRUE(::IsWindow(window));
    EXPECT_EQ(::GetParent(window), host.GetHandle());
    // The window stays hidden until Show.
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(WindowRectIn(window, host.GetHandle()).left, 10);

    EXPECT_EQ(page->Show(SW_SHOW), S_OK);
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(impl->shows, 1);
    const RECT moved{30, 20, 30 + info.size.cx, 20 + info.size.cy};
    EXPECT_EQ(page->Move(&moved), S_OK);
    EXPECT_EQ(WindowRectIn(window, host.GetHandle()).left, 30);
    EXPECT_EQ(WindowRectIn(window, host.GetHandle()).top, 20);

    // The host's tab key goes into the page, and on inside it; the page
    // keeps WS_EX_CONTROLPARENT when someone takes it away.
    ::SetWindowLongPtrW(window, GWL_EXSTYLE, 0);
    // The style is written back after the test clears it. Without WS_EX_CONTROLPARENT, the host's
    // tab key would skip the page's controls.
    EXPECT_NE(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
    ::SetFocus(host.GetItem(IDC_HOST_BUTTON));
    MSG tab = KeyDown(host.GetItem(IDC_HOST_BUTTON), VK_TAB);
    // The host's dialog manager handles the tab and moves focus into the page's first tab stop,
    // the edit box.
    EXPECT_TRUE(::IsDialogMessageW(host.GetHandle(), &tab));
    EXPECT_EQ(::GetFocus(), impl->GetItem(IDC_PAGE_EDIT));
    tab = KeyDown(impl->GetItem(IDC_PAGE_EDIT), VK_TAB);
    // S_OK means the page handled the key itself: focus moves on from the edit box to the page's
    // button.
    EXPECT_EQ(page->TranslateAccelerator(&tab), S_OK);
    EXPECT_EQ(::GetFocus(), impl->GetItem(IDC_PAGE_BUTTON));

    // Dirty without a site, Apply through the plug-in's own rule.
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    // Still empty, so Apply answers S_FALSE through OnApply.
    EXPECT_EQ(page->Apply(), S_FALSE);
    ::SetDlgItemTextW(window, IDC_PAGE_EDIT, L"C:\\profile");
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);

    // After Deactivate the window is gone, and Move again answers E_UNEXPECTED.
    EXPECT_EQ(page->Deactivate(), S_OK);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(impl->GetHandle(), nullptr);
    EXPECT_EQ(page->Move(&moved), E_UNEXPECTED);
}

// Two edits in a row must report PROPPAGESTATUS_DIRTY to the site once, on the change from clean
// to dirty.
TEST(PropertyPageBase, TellsItsSiteWhenItBecomesDirty) {
    HostDialog host;
    host.Create(nullptr);
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(com::ComObject<EditPage>::Create(page), S_OK);
    ComPtr<IPropertyPageSite> site;
    ASSERT_EQ(com::ComObject<RecordingSite>::Create(site), S_OK);
    ASSERT_EQ(page->SetPageSite(site.Get()), S_OK);
    IUnknown* objects[] = {site.Get()};
    // The site doubles as the one object the page is given.
    EXPECT_EQ(page->SetObjects(1, objects), S_OK);
    const RECT area{0, 0, 100, 50};
    ASSERT_EQ(page->Activate(host.GetHandle(), &area, FALSE), S_OK);
    ::SetDlgItemTextW(static_cast<EditPage*>(page.Get())->GetHandle(), IDC_PAGE_EDIT, L"x");
    ::SetDlgItemTextW(static_cast<EditPage*>(page.Get())->GetHandle(), IDC_PAGE_EDIT, L"xy");
    const auto& changes = static_cast<RecordingSite*>(site.Get())->changes;
    // The second edit finds the page already dirty and reports nothing.
    ASSERT_EQ(changes.size(), 1u) << "once, when it turns dirty";
    EXPECT_EQ(changes[0], static_cast<DWORD>(PROPPAGESTATUS_DIRTY));
    // The objects and the site are released before Deactivate, so the page holds no references to
    // them when its window closes.
    EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
    EXPECT_EQ(page->SetPageSite(nullptr), S_OK);
    EXPECT_EQ(page->Deactivate(), S_OK);
}

}  // namespace
}  // namespace velostra::ui
