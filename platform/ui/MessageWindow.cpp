/*
 * Owns a window of a class registered on first use and links window and object through
 * GWLP_USERDATA, set at WM_NCCREATE. Messages go to a handler map, with DefWindowProcW as the
 * fallback. Create destroys any earlier window and the destructor destroys the current one;
 * WM_NCDESTROY unlinks them and can post WM_QUIT. MessageLoop pumps the thread's queue and offers
 * each message to the registered modeless dialogs before normal translation and dispatch.
 */
#include "platform/ui/MessageWindow.h"

#include <algorithm>

#include "foundation/ThrowIf.h"
#include "platform/ui/ProcedureBarrier.h"

namespace velostra::ui {

MessageWindow::MessageWindow() = default;

MessageWindow::~MessageWindow() { Destroy(); }

void MessageWindow::Create(const wchar_t* className, const wchar_t* title, Kind kind, HINSTANCE module) {
    Destroy();
    if (module == nullptr) {
        module = ::GetModuleHandleW(nullptr);
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // A class already registered under this name in the module is reused, together with whatever
    // procedure it was registered with.
    if (!::GetClassInfoExW(module, className, &windowClass)) {
        windowClass = WNDCLASSEXW{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &MessageWindow::StaticProc;
        windowClass.hInstance = module;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className;
        ThrowLastErrorIf(::RegisterClassExW(&windowClass) == 0, L"MessageWindow::Create", L"RegisterClassExW",
                         className);
    }
    // HWND_MESSAGE as parent makes a message-only window; the top-level kind has no parent and is
    // not shown.
    const HWND parent = kind == Kind::MessageOnly ? HWND_MESSAGE : nullptr;
    // The object goes in as lpCreateParams. StaticProc sets hwnd_ at WM_NCCREATE before this call
    // returns, so the returned handle is only checked.
    const HWND hwnd = ::CreateWindowExW(0, className, title, kind == Kind::MessageOnly ? 0 : WS_OVERLAPPEDWINDOW, 0,
                                        0, 0, 0, parent, nullptr, module, this);
    ThrowLastErrorIf(hwnd == nullptr, L"MessageWindow::Create", L"CreateWindowExW", className);
}

void MessageWindow::Destroy() {
    // Destroying the window runs WM_NCDESTROY, which clears hwnd_ already. IsWindow skips a handle
    // the system has destroyed.
    if (hwnd_ != nullptr && ::IsWindow(hwnd_)) {
        ::DestroyWindow(hwnd_);
    }
    hwnd_ = nullptr;
}

void MessageWindow::RouteMessage(UINT message, MessageHandler handler) { messages_[message] = std::move(handler); }

LRESULT MessageWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const auto found = messages_.find(message);
    if (found != messages_.end()) {
        return found->second(wParam, lParam);
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK MessageWindow::StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* window = static_cast<MessageWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        window->hwnd_ = hwnd;
    }
    // Messages that arrive before WM_NCCREATE find no object and get default handling.
    auto* window = reinterpret_cast<MessageWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Unlinked before the default handling, so nothing after this message reaches the object.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
        if (window->quitOnDestroy_) {
            ::PostQuitMessage(0);
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return CallBarrier(
        L"MessageWindow::WindowProc", [&] { return window->WindowProc(message, wParam, lParam); },
        [&] { return ::DefWindowProcW(hwnd, message, wParam, lParam); });
}

void MessageLoop::AddDialog(HWND dialog) { dialogs_.push_back(dialog); }

void MessageLoop::RemoveDialog(HWND dialog) {
    dialogs_.erase(std::remove(dialogs_.begin(), dialogs_.end(), dialog), dialogs_.end());
}

bool MessageLoop::RunOne(MSG& message) {
    if (message.message == WM_QUIT) {
        return false;
    }
    for (HWND dialog : dialogs_) {
        // IsDialogMessageW returns true once it has handled the message for that dialog (tab,
        // Enter, Esc). A dialog still listed after its destruction is skipped.
        if (::IsWindow(dialog) && ::IsDialogMessageW(dialog, &message)) {
            return true;
        }
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    return true;
}

int MessageLoop::Run() {
    MSG message{};
    for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns -1 on error and 0 on WM_QUIT, whose wParam is the code given to
        // PostQuitMessage.
        if (got == -1) {
            return -1;
        }
        if (got == 0 || !RunOne(message)) {
            return static_cast<int>(message.wParam);
        }
    }
}

}  // namespace velostra::ui
