/*
 * Tests NotifyIcon by handing it RecordingNotifyIcon in place of the notification system. Every
 * call the icon makes is kept as a message with a copy of its data. The tests check the add
 * sequence, the fields a change sends, the re-add after the TaskbarCreated message and the delete.
 * Another checks how texts are cut to the fixed fields of NOTIFYICONDATAW. One test uses the real
 * notification area. The last drives a tracked PopupMenu from a second thread and checks the
 * WM_COMMAND its choice sends to the owner.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "PlatformUiTestIds.h"
#include "PopupMenuDriver.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/NotifyIcon.h"
#include "platform/ui/PopupMenu.h"

namespace velostra::ui {
namespace {

constexpr UINT kIconId = 0x9498C0;
// The message the notification area sends back to the owner window for this icon.
constexpr UINT kCallback = WM_APP + 1;

// Holds a full copy of the data, so later changes to the icon's data do not alter calls already
// recorded.
struct Call {
    DWORD message;
    NOTIFYICONDATAW data;
};

class RecordingNotifyIcon : public NotifyIconSystem {
public:
    // Always reports success, so no icon call fails in these tests.
    bool Notify(DWORD message, const NOTIFYICONDATAW& data) override {
        calls.push_back({message, data});
        return true;
    }
    std::vector<Call> calls;
};

// LR_SHARED leaves the icon to the system, so the tests never destroy it.
HICON TestIcon() {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_WIZARD), IMAGE_ICON,
                                           16, 16, LR_SHARED));
}

TEST(NotifyIcon, AddsModifiesReaddsAfterTaskbarRestartAndDeletes) {
    MessageWindow owner;
    owner.Create(L"VelostraTestTrayOwner", L"", MessageWindow::Kind::MessageOnly);
    RecordingNotifyIcon recorder;
    NotifyIcon icon(owner.GetHandle(), kIconId, kCallback, recorder);
    // The registered TaskbarCreated message reaches the icon only through this route on its owner
    // window.
    owner.RouteMessage(NotifyIcon::TaskbarCreatedMessage(), [&](WPARAM, LPARAM) {
        icon.OnTaskbarCreated();
        return 0;
    });
    const HICON picture = TestIcon();

    // The "%s" is passed through unchanged; no formatting is applied to the tip.
    ASSERT_TRUE(icon.Add(picture, L"Current Network: %s"));
    // Add makes two calls: NIM_ADD, then NIM_SETVERSION to ask for version 4 behaviour.
    ASSERT_EQ(recorder.calls.size(), 2u);
    const Call& add = recorder.calls[0];
    EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(add.data.hWnd, owner.GetHandle());
    EXPECT_EQ(add.data.uID, kIconId);
    EXPECT_EQ(add.data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP));
    EXPECT_EQ(add.data.uCallbackMessage, kCallback);
    EXPECT_EQ(add.data.hIcon, picture);
    EXPECT_STREQ(add.data.szTip, L"Current Network: %s");
    EXPECT_EQ(recorder.calls[1].message, static_cast<DWORD>(NIM_SETVERSION));
    EXPECT_EQ(recorder.calls[1].data.uVersion, static_cast<UINT>(NOTIFYICON_VERSION_4));

    NotifyIconChange balloon;
    balloon.tip = L"Restoring 'Office' ..";
    balloon.balloonText = L"Restoring 'Office' ..";
    balloon.balloonTitle = L"Velostra";
    balloon.balloonFlags = NIIF_WARNING;
    // A change sends only the fields it sets. Here that is the balloon and the tip, with
    // NIF_SHOWTIP kept; the icon and callback message are not sent again.
    ASSERT_TRUE(icon.Modify(balloon));
    const Call& modify = recorder.calls.back();
    EXPECT_EQ(modify.message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(modify.data.uFlags, static_cast<UINT>(NIF_INFO | NIF_TIP | NIF_SHOWTIP));
    EXPECT_STREQ(modify.data.szInfo, L"Restoring 'Office' ..");
    EXPECT_STREQ(modify.data.szInfoTitle, L"Velostra");
    EXPECT_EQ(modify.data.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));
    ASSERT_TRUE(icon.ShowTip());
    // ShowTip sends NIF_SHOWTIP alone.
    EXPECT_EQ(recorder.calls.back().data.uFlags, static_cast<UINT>(NIF_SHOWTIP));

    // Explorer restarted: the icon comes back as it was last set.
    recorder.calls.clear();
    ::SendMessageW(owner.GetHandle(), NotifyIcon::TaskbarCreatedMessage(), 0, 0);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].message, static_cast<DWORD>(NIM_ADD));
    // The re-added tip is the last one Modify set, not the one given to Add.
    EXPECT_STREQ(recorder.calls[0].data.szTip, L"Restoring 'Office' ..");
    EXPECT_EQ(recorder.calls[1].message, static_cast<DWORD>(NIM_SETVERSION));

    recorder.calls.clear();
    ASSERT_TRUE(icon.Delete());
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(recorder.calls[0].data.uID, kIconId);
    ::SendMessageW(owner.GetHandle(), NotifyIcon::TaskbarCreatedMessage(), 0, 0);
    // After Delete, TaskbarCreated no longer adds the icon.
    EXPECT_EQ(recorder.calls.size(), 1u) << "a deleted icon is not added again";
}

// szTip holds 128 characters, szInfo 256 and szInfoTitle 64, each with its terminator. A
// 300-character text therefore keeps 127, 255 and 63, and a 128-character text loses one character
// only in the tip.
TEST(NotifyIcon, CutsTextsToTheirFieldsAndTerminatesThem) {
    struct Case {
        size_t length;
        size_t tip, info, title;  // what each field keeps
    };
    const Case cases[] = {{127, 127, 127, 63}, {128, 127, 128, 63}, {300, 127, 255, 63}, {63, 63, 63, 63}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        RecordingNotifyIcon recorder;
        // With no owner window, the recorder still accepts every call.
        NotifyIcon icon(nullptr, 1, kCallback, recorder);
        const std::wstring text(c.length, L'x');
        icon.Add(nullptr, text);
        NotifyIconChange balloon;
        balloon.tip = text;
        balloon.balloonText = text;
        balloon.balloonTitle = text;
        icon.Modify(balloon);
        icon.Delete();
        // calls[0] is the add, calls[1] the version call, and calls[2] the change.
        ASSERT_GE(recorder.calls.size(), 3u);
        const NOTIFYICONDATAW& added = recorder.calls[0].data;
        const NOTIFYICONDATAW& modified = recorder.calls[2].data;
        EXPECT_EQ(std::wstring(added.szTip), std::wstring(c.tip, L'x'));
        EXPECT_EQ(std::wstring(modified.szTip), std::wstring(c.tip, L'x'));
        EXPECT_EQ(std::wstring(modified.szInfo), std::wstring(c.info, L'x'));
        EXPECT_EQ(std::wstring(modified.szInfoTitle), std::wstring(c.title, L'x'));
    }
}

// With no recorder, the icon talks to the real notification area; only success of each step is
// checked.
TEST(NotifyIcon, RealNotificationAreaTakesAndRemovesTheIcon) {
    MessageWindow owner;
    owner.Create(L"VelostraTestTrayWindow", L"Tray", MessageWindow::Kind::TopLevel);
    NotifyIcon icon(owner.GetHandle(), kIconId, kCallback);
    EXPECT_TRUE(icon.Add(TestIcon(), L"Velostra"));
    NotifyIconChange balloon;
    balloon.balloonText = L"Hello";
    balloon.balloonTitle = L"Velostra";
    balloon.balloonFlags = NIIF_INFO;
    EXPECT_TRUE(icon.Modify(balloon));
    EXPECT_TRUE(icon.Delete());
}

TEST(PopupMenu, ShowsTheResourcePopupToADriverAndIsDismissed) {
    MessageWindow owner;
    std::vector<UINT> commands;
    owner.RouteMessage(WM_COMMAND, [&](WPARAM w, LPARAM) {
        commands.push_back(LOWORD(w));
        return 0;
    });
    owner.Create(L"VelostraTestMenuOwner", L"Menu owner", MessageWindow::Kind::TopLevel);
    ::ShowWindow(owner.GetHandle(), SW_SHOW);
    PopupMenu menu(::GetModuleHandleW(nullptr), IDM_CONTEXT, 0);
    // The default item is the one the driver thread reads back as defaultItem.
    menu.SetDefaultItem(IDC_MENU_RECOGNIZE);

    test::ShownPopupMenu shown;
    // Track runs its own modal loop, so a second thread must find the shown menu, record its items
    // and choose the first one.
    std::thread driver = test::ChooseFirstPopupMenuItem(shown);
    // A nonzero result means an item was chosen rather than the menu dismissed.
    const UINT result = menu.Track(owner.GetHandle(), POINT{100, 100});
    driver.join();
    MSG message{};
    // Pending messages for the owner are dispatched here, so the WM_COMMAND the choice produced
    // reaches the route before commands is checked.
    while (::PeekMessageW(&message, owner.GetHandle(), 0, 0, PM_REMOVE)) {
        ::DispatchMessageW(&message);
    }

    ASSERT_TRUE(shown.found) << "no popup menu on the screen";
    // The separator between the two items reads as an empty string.
    const std::vector<std::wstring> expected = {L"&Recognize Network", L"", L"&Quit"};
    EXPECT_EQ(shown.items, expected);
    EXPECT_EQ(shown.defaultItem, static_cast<UINT>(IDC_MENU_RECOGNIZE));
    EXPECT_NE(result, 0u);
    EXPECT_EQ(commands, std::vector<UINT>{IDC_MENU_RECOGNIZE});
}

}  // namespace
}  // namespace velostra::ui
