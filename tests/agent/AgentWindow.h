#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "ProgramProcess.h"

// The running agent as other programs see it.
namespace velostra::test {

// The agent's dialog: the window of that process with the dialog class.
inline HWND FindAgentWindow(DWORD processId) { return FindProcessDialog(processId); }

// What the agent logs when it starts under Wine: the kinds of network change
// Wine cannot notify (the IP registration succeeds, without callbacks).
inline std::vector<std::wstring> WineRegistrationFailures() {
    return {L"<CagentApp::InitInstance> WlanRegisterNotification (lResult:120)",
            L"<CagentApp::InitInstance> CoCreateInstance(CLSID_MbnConnectionManager) (lResult:-2147221164)",
            L"<CagentApp::RasConnectionNotificationHandler> RasConnectionNotification (lResult:1)"};
}

}  // namespace velostra::test
