/*
 * Supplies plug-in page tests with a host dialog, a watcher that cancels a file dialog, and small
 * helpers. The host dialog is built from an in-memory template. Create activates a page inside it
 * while hidden and returns the page's window. Show and Hide toggle the page, and Open does both
 * steps. FileDialogCanceller starts its thread in its constructor. The thread polls the given
 * thread's windows for a visible dialog other than the host, reads that dialog's folder and posts
 * a cancel. Finish joins the thread, after which found_ and folder_ can be read.
 */
#include "PluginPageHost.h"

#include <commdlg.h>

#include <chrono>

#include "foundation/UniqueHandle.h"

namespace velostra::test {

namespace {

// The same id goes into the button's item template and is used by GetDlgItem to find the button
// again.
constexpr WORD kButtonId = 100;

// The host's template, built in memory: a caption and one button.
std::vector<WORD> HostTemplate() {
    std::vector<WORD> words;
    const auto dword = [&](DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    };
    const auto text = [&](const wchar_t* value) {
        for (; *value != L'\0'; ++value) {
            words.push_back(*value);
        }
        words.push_back(0);
    };
    dword(DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    dword(0);
    // Item count 1, then x 0, y 0, cx 360, cy 170, then empty menu and class words.
    words.insert(words.end(), {1, 0, 0, 360, 170, 0, 0});
    text(L"Plug-in page host");
    words.push_back(8);
    text(L"MS Shell Dlg");
    // The item that follows must start on a DWORD boundary. Here the count is 4 + 7 + 18 (title) +
    // 1 (point size) + 13 (font) = 43 words, so one pad word makes it 44.
    if (words.size() % 2 != 0) {
        words.push_back(0);
    }
    dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    dword(0);
    // x 7, y 150, cx 60, cy 14, the id, then 0xFFFF 0x0080, which selects the predefined button
    // class by ordinal.
    words.insert(words.end(), {7, 150, 60, 14, kButtonId, 0xFFFF, 0x0080});
    text(L"Host button");
    // A creation-data size of 0 ends the item.
    words.push_back(0);
    return words;
}

// Returning TRUE for WM_INITDIALOG lets the system set the default focus; FALSE elsewhere leaves
// everything else to default dialog handling.
INT_PTR CALLBACK HostProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

struct Search {
    HWND host;
    HWND found;
};

// Stops the enumeration by returning FALSE at the first visible window of the standard dialog
// class "#32770" that is not the host.
BOOL CALLBACK FindDialog(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (window != search->host && std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

PluginPageHost::PluginPageHost() {
    const std::vector<WORD> dialog = HostTemplate();
    window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialog.data()),
                                         nullptr, HostProc, 0);
    button_ = GetDlgItem(window_, kButtonId);
    // The template has no WS_VISIBLE, so this call both places the dialog at (40,40), keeping its
    // size, and shows it.
    SetWindowPos(window_, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

PluginPageHost::~PluginPageHost() {
    DestroyWindow(window_);
}

HWND PluginPageHost::Create(IPropertyPage* page) {
    PROPPAGEINFO info = {};
    info.cb = sizeof(info);
    SIZE size = {400, 160};
    // If GetPageInfo fails, the page gets 400x160. On success the title string is freed because it
    // is not used.
    if (SUCCEEDED(page->GetPageInfo(&info))) {
        size = info.size;
        CoTaskMemFree(info.pszTitle);
    }
    // Inset by 4 pixels: a 300x120 page gets {4,4,304,124}.
    const RECT area = {4, 4, 4 + size.cx, 4 + size.cy};
    if (FAILED(page->Activate(window_, &area, FALSE)) || FAILED(page->Show(SW_HIDE))) {
        return nullptr;
    }
    // The page's window is taken to be the first child in z-order that is not the host's own
    // button.
    for (HWND child = ::GetWindow(window_, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child != button_) {
            return child;
        }
    }
    return nullptr;
}

bool PluginPageHost::Show(IPropertyPage* page) {
    return SUCCEEDED(page->Show(SW_SHOW));
}

bool PluginPageHost::Hide(IPropertyPage* page) {
    return SUCCEEDED(page->Show(SW_HIDE));
}

HWND PluginPageHost::Open(IPropertyPage* page) {
    const HWND window = Create(page);
    // Show runs only when Create returned a window.
    return window != nullptr && Show(page) ? window : nullptr;
}

HWND PluginPageHost::TabFromButton() {
    SetFocus(button_);
    MSG tab = {};
    tab.hwnd = button_;
    tab.message = WM_KEYDOWN;
    tab.wParam = VK_TAB;
    // A hand-made Tab keydown goes straight to IsDialogMessageW, which moves the focus to the next
    // tab stop without the message queue.
    IsDialogMessageW(window_, &tab);
    return GetFocus();
}

FileDialogCanceller::FileDialogCanceller(DWORD threadId, HWND host)
    : thread_([this, threadId, host] { Watch(threadId, host); }) {}

FileDialogCanceller::~FileDialogCanceller() {
    Finish();
}

bool FileDialogCanceller::Finish() {
    // The joinable check lets the destructor call this again after a test already has.
    if (thread_.joinable()) {
        thread_.join();
    }
    return found_;
}

void FileDialogCanceller::Watch(DWORD threadId, HWND host) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Search search = {host, nullptr};
    // Polls every 50 ms until the ten-second deadline.
    while (search.found == nullptr && std::chrono::steady_clock::now() < deadline) {
        Sleep(50);
        EnumThreadWindows(threadId, FindDialog, reinterpret_cast<LPARAM>(&search));
    }
    if (search.found == nullptr) {
        return;
    }
    // Let the dialog finish setting itself up before asking it.
    Sleep(300);
    std::vector<wchar_t> folder(32768, L'\0');
    DWORD_PTR length = 0;
    // If the call fails or times out after 5 s, the buffer stays zeroed and folder_ ends up empty.
    SendMessageTimeoutW(search.found, CDM_GETFOLDERPATH, folder.size(), reinterpret_cast<LPARAM>(folder.data()),
                        SMTO_ABORTIFHUNG, 5000, &length);
    folder_ = folder.data();
    // Posted rather than sent, so this thread does not wait on the dialog's modal loop.
    PostMessageW(search.found, WM_COMMAND, IDCANCEL, 0);
    found_ = true;
}

Messages MessagesOf(const std::vector<core::PluginMessage>& messages) {
    Messages result;
    for (const core::PluginMessage& message : messages) {
        result.emplace_back(message.priority, message.text);
    }
    return result;
}

HRESULT CallServerEntry(const std::wstring& library, const char* name) {
    UniqueModule module(LoadLibraryW(library.c_str()));
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto entry = reinterpret_cast<Entry>(GetProcAddress(module.get(), name));
    // UniqueModule unloads the library after the entry has returned.
    return entry != nullptr ? entry() : E_NOTIMPL;
}

std::wstring ItemText(HWND dialog, int id) {
    std::vector<wchar_t> text(32768, L'\0');
    GetDlgItemTextW(dialog, id, text.data(), static_cast<int>(text.size()));
    // Text longer than the buffer is cut short; data() yields the text up to its first null.
    return text.data();
}

}  // namespace velostra::test
