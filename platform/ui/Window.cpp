/*
 * Wraps a borrowed window handle. Subclass installs SubclassProc through SetWindowSubclass, with
 * the object's address as both the id and the reference data, so that messages reach the virtual
 * WindowProc. Detach, or WM_NCDESTROY arriving, removes that subclass and clears the handle. Every
 * other message passes through CallBarrier, which falls back to DefSubclassProc when WindowProc
 * throws.
 */
#include "platform/ui/Window.h"

#include <commctrl.h>

#include "platform/ui/ProcedureBarrier.h"

namespace velostra::ui {

namespace {
// One subclass per object: the object's address is the subclass id.
UINT_PTR SubclassId(const Window* window) { return reinterpret_cast<UINT_PTR>(window); }
}  // namespace

Window::~Window() { Detach(); }

void Window::Attach(HWND hwnd) {
    // Detaching first means attaching again never leaves an older subclass on a previous handle.
    Detach();
    hwnd_ = hwnd;
}

void Window::Subclass(HWND hwnd) {
    Detach();
    hwnd_ = hwnd;
    if (hwnd_ != nullptr) {
        // When SetWindowSubclass fails, subclassed_ stays false: the handle is kept and the
        // helpers work, but WindowProc receives nothing.
        subclassed_ = ::SetWindowSubclass(hwnd_, &Window::SubclassProc, SubclassId(this),
                                          reinterpret_cast<DWORD_PTR>(this)) != FALSE;
    }
}

void Window::Detach() {
    // A handle already destroyed has no subclass left to remove.
    if (subclassed_ && hwnd_ != nullptr && ::IsWindow(hwnd_)) {
        ::RemoveWindowSubclass(hwnd_, &Window::SubclassProc, SubclassId(this));
    }
    subclassed_ = false;
    hwnd_ = nullptr;
}

void Window::Show(bool visible) const { ::ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
void Window::Enable(bool enabled) const { ::EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
bool Window::IsEnabled() const { return ::IsWindowEnabled(hwnd_) != FALSE; }
bool Window::IsVisible() const { return (::GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }
void Window::SetText(const std::wstring& text) const { ::SetWindowTextW(hwnd_, text.c_str()); }

std::wstring Window::GetText() const {
    const int length = ::GetWindowTextLengthW(hwnd_);
    // One extra slot for the terminator that GetWindowTextW writes. The text is then cut to the
    // count actually copied, which can be less than the reported length.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(hwnd_, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

void Window::Invalidate() const { ::InvalidateRect(hwnd_, nullptr, TRUE); }

LRESULT Window::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageW(hwnd_, message, wParam, lParam);
}

bool Window::OnDrawItem(const DRAWITEMSTRUCT&) { return false; }
bool Window::OnMeasureItem(MEASUREITEMSTRUCT&) { return false; }

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProc(message, wParam, lParam);
}

LRESULT Window::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Passes the message on to the next subclass or to the window's original procedure.
    return ::DefSubclassProc(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Window::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data) {
    auto* window = reinterpret_cast<Window*>(data);
    if (message == WM_NCDESTROY) {
        // The window is going; the object stays usable but forgets it.
        ::RemoveWindowSubclass(hwnd, &Window::SubclassProc, id);
        // With subclassed_ false, a later Detach skips RemoveWindowSubclass. hwnd_ is cleared only
        // after the default processing has run.
        window->subclassed_ = false;
        const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
        window->hwnd_ = nullptr;
        return result;
    }
    return CallBarrier(
        L"Window::SubclassProc", [&] { return window->WindowProc(message, wParam, lParam); },
        [&] { return ::DefSubclassProc(hwnd, message, wParam, lParam); });
}

}  // namespace velostra::ui
