#pragma once
#include <windows.h>

#include <string>

namespace velostra::ui {

// The window layer of the restore program, the wizard and the agent, in a few
// classes instead of a framework:
//
//   Window          one window handle, not owned, optionally subclassed so
//                   that its messages reach WindowProc; the base of controls.
//   Dialog          a modal dialog from a resource template; messages and
//                   commands are routed to member functions, and owner-draw
//                   messages are reflected to the control objects attached to
//                   it (Dialog.h).
//   GradientListBox owner-drawn list base; CBitmapStatic picture control;
//   ScreenDpi       screen resolution and scaling.
//
// Windows are created by the system (dialog templates) and destroyed with
// their dialog; the C++ objects only borrow the handles. A subclassed object
// must outlive its window or be destroyed first (the destructor removes the
// subclass).
class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND GetHandle() const { return hwnd_; }
    bool IsAttached() const { return hwnd_ != nullptr; }

    // Borrows the handle without seeing its messages.
    void Attach(HWND hwnd);
    // Borrows the handle and routes its messages through WindowProc.
    void Subclass(HWND hwnd);
    // Forgets the handle (and removes a subclass).
    void Detach();

    // Thin helpers over the handle.
    void Show(bool visible) const;
    void Enable(bool enabled) const;
    bool IsEnabled() const;
    bool IsVisible() const;
    void SetText(const std::wstring& text) const;
    std::wstring GetText() const;
    void Invalidate() const;
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Owner-draw messages that the parent dialog reflects to the control they
    // name; true when handled.
    virtual bool OnDrawItem(const DRAWITEMSTRUCT& item);
    virtual bool OnMeasureItem(MEASUREITEMSTRUCT& item);

protected:
    // Messages of a subclassed window; the default passes them on.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data);
    HWND hwnd_ = nullptr;
    bool subclassed_ = false;
};

}  // namespace velostra::ui
