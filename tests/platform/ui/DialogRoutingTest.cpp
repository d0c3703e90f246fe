/*
 * Tests how ModelessDialog and MessageWindow pass messages to handlers registered with
 * RouteMessage, RouteNotify and RouteCommand before Create. Each test drives the window with
 * SendMessage and checks the value it returns. Other tests check the barrier: an exception thrown
 * by a handler or a subclassed control's procedure is logged, as ErrorLogTail sees, and the
 * default answer is returned. The last test reads and replaces the font in dialog templates from
 * the test program's own resources and checks that the system can still create the dialog.
 */
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "ErrorLogTail.h"
#include "PlatformUiTestIds.h"
#include "foundation/Exception.h"
#include "platform/ui/DialogTemplateFont.h"
#include "platform/ui/GdiHandles.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/ModelessDialog.h"

namespace velostra::ui {
namespace {

// The dialog and menu resources are linked into the test program itself, so its own module handle
// finds them.
HINSTANCE TestModule() { return ::GetModuleHandleW(nullptr); }

// A hidden top-level modeless dialog whose handlers the tests set.
class RoutedDialog : public ModelessDialog {
public:
    RoutedDialog() : ModelessDialog(IDD_HOST, TestModule()) {}
};

// WM_CTLCOLORSTATIC must return its brush as the dialog procedure's value. WM_APP + 1 and
// WM_NOTIFY go through the message result. Either way, SendMessage must return the handler's
// value.
TEST(DialogRouting, AnswersValueMessagesDirectlyAndTheRestThroughTheMessageResult) {
    UniqueGdiObject brush(::CreateSolidBrush(RGB(255, 255, 255)));
    RoutedDialog dialog;
    // Routes are set before Create so they are in place for the first messages the dialog
    // receives.
    dialog.RouteMessage(WM_CTLCOLORSTATIC, [&](WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(brush.get()); });
    dialog.RouteMessage(WM_APP + 1, [](WPARAM w, LPARAM) { return static_cast<LRESULT>(w * 2); });
    // A notify route matches both the sending control's id and the notification code.
    dialog.RouteNotify(IDC_HOST_BUTTON, NM_CLICK, [](NMHDR& header) { return static_cast<LRESULT>(header.idFrom + 1); });
    dialog.Create(nullptr);
    const HWND hwnd = dialog.GetHandle();
    ASSERT_NE(hwnd, nullptr);

    HDC dc = ::GetDC(hwnd);
    EXPECT_EQ(::SendMessageW(hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(dialog.GetItem(IDC_HOST_BUTTON))),
              reinterpret_cast<LRESULT>(brush.get()));
    ::ReleaseDC(hwnd, dc);
    // The handler doubles wParam: 21 comes back as 42.
    EXPECT_EQ(::SendMessageW(hwnd, WM_APP + 1, 21, 0), 42);
    // The fields are hwndFrom, idFrom and code. The handler answers idFrom + 1.
    NMHDR header{dialog.GetItem(IDC_HOST_BUTTON), IDC_HOST_BUTTON, static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(::SendMessageW(hwnd, WM_NOTIFY, IDC_HOST_BUTTON, reinterpret_cast<LPARAM>(&header)),
              IDC_HOST_BUTTON + 1);
    // Another control's notification is not this handler's.
    header.idFrom = IDC_HOST_BUTTON + 1;
    // No route matches this id, so the dialog answers 0.
    EXPECT_EQ(::SendMessageW(hwnd, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)), 0);

    // Destroy both ends the window and clears the handle the object keeps.
    dialog.Destroy();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(dialog.GetHandle(), nullptr);
}

// A subclassed control whose own procedure fails.
class ThrowingControl : public Window {
protected:
    // Only WM_GETTEXTLENGTH throws; every other message goes to the procedure the control had
    // before subclassing.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_GETTEXTLENGTH) {
            throw std::runtime_error("control failed");
        }
        return DefaultProc(message, wParam, lParam);
    }
};

// The dialog must survive handlers that throw, whether the exception is the project's
// RuntimeException or a std::exception.
TEST(DialogRouting, BarrierLogsWhatAHandlerThrowsAndAnswersTheDefault) {
    RoutedDialog dialog;
    dialog.RouteMessage(WM_APP + 2, [](WPARAM, LPARAM) -> LRESULT {
        throw RuntimeException(L"Handler::Run", L"Something", 5);
    });
    dialog.RouteCommand(IDC_HOST_BUTTON, [](WORD) { throw std::runtime_error("bad command"); });
    dialog.Create(nullptr);

    // The log tail starts after Create, so exactly one entry from each of the two sends is
    // expected.
    test::ErrorLogTail log;
    // Both throwing handlers leave the dialog answering 0.
    EXPECT_EQ(::SendMessageW(dialog.GetHandle(), WM_APP + 2, 0, 0), 0);
    EXPECT_EQ(::SendMessageW(dialog.GetHandle(), WM_COMMAND, MAKEWPARAM(IDC_HOST_BUTTON, BN_CLICKED), 0), 0);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u) << log.NewText();
    // The first entry names the dialog procedure's barrier and the exception's own source; the
    // second carries the std::exception's message.
    EXPECT_NE(entries[0].find(L"DialogWindow::DialogProc"), std::wstring::npos) << entries[0];
    EXPECT_NE(entries[0].find(L"Handler::Run"), std::wstring::npos) << entries[0];
    EXPECT_NE(entries[1].find(L"bad command"), std::wstring::npos) << entries[1];
    // The dialog lives on.
    EXPECT_TRUE(::IsWindow(dialog.GetHandle()));

    // A subclassed control answers what its window class would.
    ThrowingControl control;
    // The subclassed button's throw is caught, and the button class's own procedure answers. 11 is
    // the length of its caption.
    control.Subclass(dialog.GetItem(IDC_HOST_BUTTON));
    EXPECT_EQ(::SendMessageW(control.GetHandle(), WM_GETTEXTLENGTH, 0, 0), 11);  // "Host button"
    EXPECT_TRUE(log.Contains(L"Window::SubclassProc")) << log.NewText();
}

// std::bad_alloc is caught as well. The default window procedure then answers the title length:
// "abcd" gives 4.
TEST(DialogRouting, WindowBarrierAnswersWithTheDefaultWindowProcedure) {
    MessageWindow window;
    window.RouteMessage(WM_GETTEXTLENGTH, [](WPARAM, LPARAM) -> LRESULT { throw std::bad_alloc(); });
    window.Create(L"VelostraTestRoutedWindow", L"abcd", MessageWindow::Kind::MessageOnly);
    test::ErrorLogTail log;
    EXPECT_EQ(::SendMessageW(window.GetHandle(), WM_GETTEXTLENGTH, 0, 0), 4);
    EXPECT_TRUE(log.Contains(L"MessageWindow::WindowProc")) << log.NewText();

    // The window's end ends the thread's loop.
    window.SetQuitOnDestroy(true);
    ::PostMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
    // Closing the window destroys it. With SetQuitOnDestroy, that ends the loop, which returns 0,
    // and the object's handle is cleared.
    MessageLoop loop;
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(window.GetHandle(), nullptr);
}

// The font is replaced, the rest of the template (caption, items) kept, in
// both template forms and in one that named no font.
TEST(DialogTemplateFont, ReplacesTheFontAndKeepsTheItems) {
    // One template to check: its resource id, the face it names, an item that must survive, and
    // its caption.
    struct Case {
        UINT id;
        const wchar_t* oldFace;
        int itemId;
        const wchar_t* caption;
    };
    // The three cases cover the classic form, the extended form, and a template with no font,
    // whose face reads as empty.
    const Case cases[] = {
        {IDD_HOST, L"MS Shell Dlg", IDC_HOST_BUTTON, L"Host"},         // DLGTEMPLATE
        {IDD_CHILD_PAGE, L"Segoe UI", IDC_PAGE_BUTTON, L"Child Page"},  // DLGTEMPLATEEX
        {IDD_NO_FONT, L"", IDC_PAGE_STATIC, L"Plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const void* original = FindDialogTemplate(TestModule(), c.id);
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(ReadDialogTemplateFont(original).face, c.oldFace);
        EXPECT_EQ(ReadDialogTemplateFrame(original).title, c.caption);

        // The replacement is a new byte vector. The resource itself is only read.
        const std::vector<BYTE> replaced = ReplaceDialogTemplateFont(original, L"Tahoma Bold Wide", 11);
        // The size parsed from the new template must equal the vector's length, so no bytes are
        // missing or left over after a longer face name.
        EXPECT_EQ(DialogTemplateSize(replaced.data()), replaced.size());
        const DialogTemplateFont font = ReadDialogTemplateFont(replaced.data());
        EXPECT_EQ(font.face, L"Tahoma Bold Wide");
        EXPECT_EQ(font.points, 11);
        EXPECT_EQ(ReadDialogTemplateFrame(replaced.data()).title, c.caption);

        // The system reads the new template: the dialog and its item exist.
        const HWND host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                            TestModule(), nullptr);
        // A trivial dialog procedure is enough here, because only the window and its items are
        // checked. A malformed template would make creation fail.
        const HWND dialog = ::CreateDialogIndirectParamW(
            TestModule(), reinterpret_cast<const DLGTEMPLATE*>(replaced.data()), host,
            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(::GetDlgItem(dialog, c.itemId), nullptr);
        LOGFONTW logFont{};
        ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(logFont), &logFont);
        // The font the dialog manager built from the template must carry the new face name.
        EXPECT_STREQ(logFont.lfFaceName, L"Tahoma Bold Wide");
        ::DestroyWindow(dialog);
        ::DestroyWindow(host);
    }
}

}  // namespace
}  // namespace velostra::ui
