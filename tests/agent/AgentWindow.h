#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The running agent as other programs see it.
namespace velostra::test {

// The agent's dialog: the window of that process with the dialog class.
inline HWND FindAgentWindow(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t className[32] = L"";
            ::GetClassNameW(window, className, 32);
            if (owner == s->processId && std::wstring(className) == L"#32770") {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What the agent logs when it starts under Wine: the kinds of network change
// Wine cannot notify (the IP registration succeeds, without callbacks).
inline std::vector<std::wstring> WineRegistrationFailures() {
    return {L"<CagentApp::InitInstance> WlanRegisterNotification (lResult:120)",
            L"<CagentApp::InitInstance> CoCreateInstance(CLSID_MbnConnectionManager) (lResult:-2147221164)",
            L"<CagentApp::RasConnectionNotificationHandler> RasConnectionNotification (lResult:1)"};
}

}  // namespace velostra::test
