#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <vector>

namespace velostra::ui {

// A window of our own window class: a message-only window (no display
// needed) or a hidden top-level one, for a tray owner or a program without
// a dialog. Messages are routed to handlers; unrouted ones go to
// DefWindowProcW, and so does a message whose handler threw (logged).
class MessageWindow {
public:
    MessageWindow();
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    enum class Kind { MessageOnly, TopLevel };

    // Registers the class once per module and creates the window; throws
    // when the system refuses. module: null for the program.
    void Create(const wchar_t* className, const wchar_t* title, Kind kind, HINSTANCE module = nullptr);
    void Destroy();
    HWND GetHandle() const { return hwnd_; }

    using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
    void RouteMessage(UINT message, MessageHandler handler);
    // The window's end posts WM_QUIT, ending the thread's MessageLoop.
    void SetQuitOnDestroy(bool quit) { quitOnDestroy_ = quit; }

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    bool quitOnDestroy_ = false;
    std::map<UINT, MessageHandler> messages_;
};

// The thread's message loop, with IsDialogMessageW for the modeless dialogs
// that run inside it (keyboard interface: tab, default button, ESC).
class MessageLoop {
public:
    void AddDialog(HWND dialog);
    void RemoveDialog(HWND dialog);
    // Until WM_QUIT; its exit code.
    int Run();
    // One message taken from the queue and dispatched; false at WM_QUIT.
    bool RunOne(MSG& message);

private:
    std::vector<HWND> dialogs_;
};

}  // namespace velostra::ui
