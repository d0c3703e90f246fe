/*
 * Wraps one notification-area icon. Each call builds a NOTIFYICONDATAW keyed by the owner window
 * and id through Data, sets only the flags it changes, and passes it to a NotifyIconSystem; in
 * production that system calls Shell_NotifyIconW. The icon and tip are kept in icon_ and tip_ so
 * that AddCurrent can add the same icon again from OnTaskbarCreated. added_ records whether the
 * icon should exist, and both that path and the destructor depend on it.
 */
#include "platform/ui/NotifyIcon.h"

#include <algorithm>
#include <cwchar>

namespace velostra::ui {

namespace {
class ShellNotifyIcon final : public NotifyIconSystem {
public:
    bool Notify(DWORD message, const NOTIFYICONDATAW& data) override {
        // Shell_NotifyIconW takes a non-const pointer, so it gets a local copy of the const data.
        NOTIFYICONDATAW copy = data;
        return ::Shell_NotifyIconW(message, &copy) != FALSE;
    }
};
}  // namespace

NotifyIconSystem& NotifyIconSystem::System() {
    // A function-local static: one shared instance, built on the first call.
    static ShellNotifyIcon system;
    return system;
}

NotifyIcon::NotifyIcon(HWND owner, UINT id, UINT callbackMessage, NotifyIconSystem& system)
    : owner_(owner), id_(id), callbackMessage_(callbackMessage), system_(system) {}

NotifyIcon::~NotifyIcon() {
    if (added_) {
        Delete();
    }
}

UINT NotifyIcon::TaskbarCreatedMessage() {
    // Registered on the first call only and cached; the same string always maps to the same
    // message number.
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void NotifyIcon::CopyField(wchar_t* field, size_t fieldSize, const std::wstring& text) {
    if (fieldSize == 0) {
        return;
    }
    // One slot is kept for the terminator: a 200-character tip in the 128-wide szTip copies 127
    // characters and writes L'\0' at index 127.
    const size_t length = std::min(text.size(), fieldSize - 1);
    std::wmemcpy(field, text.data(), length);
    field[length] = L'\0';
}

NOTIFYICONDATAW NotifyIcon::Data(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = owner_;
    data.uID = id_;
    data.uFlags = flags;
    return data;
}

bool NotifyIcon::AddCurrent() {
    NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
    data.uCallbackMessage = callbackMessage_;
    data.hIcon = icon_;
    CopyField(data.szTip, ARRAYSIZE(data.szTip), tip_);
    if (!system_.Notify(NIM_ADD, data)) {
        return false;
    }
    // Set before the version request, so the icon still counts as added when NIM_SETVERSION fails,
    // and it is deleted later.
    added_ = true;
    NOTIFYICONDATAW version = Data(0);
    version.uVersion = NOTIFYICON_VERSION_4;
    return system_.Notify(NIM_SETVERSION, version);
}

bool NotifyIcon::Add(HICON icon, const std::wstring& tip) {
    icon_ = icon;
    tip_ = tip;
    return AddCurrent();
}

bool NotifyIcon::Modify(const NotifyIconChange& change) {
    NOTIFYICONDATAW data = Data(0);
    // A null icon means "unchanged", so Modify cannot clear the icon.
    if (change.icon != nullptr) {
        data.uFlags |= NIF_ICON;
        data.hIcon = change.icon;
        icon_ = change.icon;
    }
    if (change.tip) {
        data.uFlags |= NIF_TIP | NIF_SHOWTIP;
        CopyField(data.szTip, ARRAYSIZE(data.szTip), *change.tip);
        tip_ = *change.tip;
    }
    if (change.balloonText) {
        data.uFlags |= NIF_INFO;
        CopyField(data.szInfo, ARRAYSIZE(data.szInfo), *change.balloonText);
        // The title is copied only together with balloon text; a title alone sends nothing.
        CopyField(data.szInfoTitle, ARRAYSIZE(data.szInfoTitle), change.balloonTitle);
        data.dwInfoFlags = change.balloonFlags;
    }
    return system_.Notify(NIM_MODIFY, data);
}

bool NotifyIcon::ShowTip() { return system_.Notify(NIM_MODIFY, Data(NIF_SHOWTIP)); }

bool NotifyIcon::Delete() {
    // Cleared first, so a failed delete is not retried by the destructor or by OnTaskbarCreated.
    added_ = false;
    return system_.Notify(NIM_DELETE, Data(0));
}

// Short-circuits: nothing is sent when the icon was never added or was deleted.
bool NotifyIcon::OnTaskbarCreated() { return added_ && AddCurrent(); }

}  // namespace velostra::ui
