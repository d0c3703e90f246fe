#pragma once
#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

namespace velostra::ui {

// The notification-area calls, narrow so that tests and the agent can record
// them; System() calls Shell_NotifyIconW.
class NotifyIconSystem {
public:
    virtual ~NotifyIconSystem() = default;
    virtual bool Notify(DWORD message, const NOTIFYICONDATAW& data) = 0;
    static NotifyIconSystem& System();
};

// What one Modify changes; unset parts stay as they are.
struct NotifyIconChange {
    HICON icon = nullptr;              // NIF_ICON when set
    std::optional<std::wstring> tip;   // NIF_TIP | NIF_SHOWTIP
    std::optional<std::wstring> balloonText;  // NIF_INFO with the title and flags below
    std::wstring balloonTitle;
    DWORD balloonFlags = NIIF_NONE;    // NIIF_INFO, NIIF_WARNING, NIIF_ERROR, ...
};

// One icon in the notification area, owned by a window that receives its
// callback message (version 4: the event in LOWORD(lParam), the anchor point
// in wParam). Texts are cut to their field's size minus one and always
// terminated (tip 127, balloon text 255, balloon title 63 characters).
// The owner passes the "TaskbarCreated" message (TaskbarCreatedMessage) to
// OnTaskbarCreated, which adds the icon again after Explorer restarted.
class NotifyIcon {
public:
    NotifyIcon(HWND owner, UINT id, UINT callbackMessage, NotifyIconSystem& system = NotifyIconSystem::System());
    ~NotifyIcon();
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    // Adds the icon with its tip shown, then asks for version 4.
    bool Add(HICON icon, const std::wstring& tip);
    bool Modify(const NotifyIconChange& change);
    // Shows the standard tip again (after a balloon).
    bool ShowTip();
    bool Delete();
    bool IsAdded() const { return added_; }

    static UINT TaskbarCreatedMessage();
    // Adds the icon again, as it was last set; nothing when it was not added.
    bool OnTaskbarCreated();

    // Copies text into a field of the given size, cut and terminated.
    static void CopyField(wchar_t* field, size_t fieldSize, const std::wstring& text);

private:
    NOTIFYICONDATAW Data(UINT flags) const;
    bool AddCurrent();

    HWND owner_;
    UINT id_;
    UINT callbackMessage_;
    NotifyIconSystem& system_;
    HICON icon_ = nullptr;
    std::wstring tip_;
    bool added_ = false;
};

}  // namespace velostra::ui
