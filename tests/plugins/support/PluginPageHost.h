#pragma once
#include <windows.h>
#include <ocidl.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/plugin/IPluginObserver.h"

namespace velostra::test {

// A top-level dialog with one button that shows a plug-in's property page in
// its client area the way the wizard does: the page is created (Activate,
// then Show with SW_HIDE) long before it is shown (Show with SW_SHOW), and the
// wizard listens to the plug-in only around the showing; no page site.
class PluginPageHost {
public:
    PluginPageHost();
    ~PluginPageHost();
    PluginPageHost(const PluginPageHost&) = delete;
    PluginPageHost& operator=(const PluginPageHost&) = delete;

    HWND GetWindow() const { return window_; }
    HWND GetButton() const { return button_; }

    // Creates the page hidden; its window, or null when it has none.
    HWND Create(IPropertyPage* page);
    // Shows or hides a created page; false when the page refuses.
    static bool Show(IPropertyPage* page);
    static bool Hide(IPropertyPage* page);
    // Creates the page and shows it, for a test that does not listen.
    HWND Open(IPropertyPage* page);
    // The Tab key pressed on the host's button, as the dialog manager sees
    // it; the window that has the focus afterwards.
    HWND TabFromButton();

private:
    HWND window_ = nullptr;
    HWND button_ = nullptr;
};

// Watches, on a thread of its own, for the open-file dialog that the given
// thread shows (any top-level dialog of that thread but the host), reads the
// folder the dialog starts in and cancels it. Gives up after ten seconds.
class FileDialogCanceller {
public:
    FileDialogCanceller(DWORD threadId, HWND host);
    ~FileDialogCanceller();
    FileDialogCanceller(const FileDialogCanceller&) = delete;
    FileDialogCanceller& operator=(const FileDialogCanceller&) = delete;

    // Waits for the watch to end: true when a dialog was found and cancelled.
    bool Finish();
    const std::wstring& GetFolder() const { return folder_; }

private:
    void Watch(DWORD threadId, HWND host);

    std::thread thread_;
    bool found_ = false;
    std::wstring folder_;
};

// Messages as (priority, text) pairs, for comparing whole lists.
using Messages = std::vector<std::pair<int, std::wstring>>;
Messages MessagesOf(const std::vector<core::PluginMessage>& messages);

// Calls an entry point without arguments (DllRegisterServer and the like) of
// a server loaded by path; E_NOTIMPL when it has none.
HRESULT CallServerEntry(const std::wstring& library, const char* name);

// The text of a dialog's control.
std::wstring ItemText(HWND dialog, int id);

// Keeps every message a plug-in reports while it is registered.
class MessageRecorder : public core::IPluginObserver {
public:
    void OnMessage(core::Plugin*, const core::PluginMessage& message) override { messages.push_back(message); }
    std::vector<core::PluginMessage> messages;
};

}  // namespace velostra::test
