#pragma once
#include <windows.h>

#include <string>

// The system programs the remote-assistance plug-in runs, each by its full
// path in the system folder, as the calling thread's user, and each within a
// time limit. Failures that end the item throw VelostraCppLib::Exception.
namespace RemoteAssistanceTools {

// The system folder ("SystemError" when it cannot be found).
std::wstring SystemFolder();

// The plug-in's work folder under the user's local application data,
// "...\Tanglemoor\Velostra", created as needed.
std::wstring WorkFolder();

// Whether a process of that image name runs, by tasklist's answer within
// timeoutMilliseconds; a tasklist that does not end in time is ended and
// counts as "not running".
bool IsProcessRunning(const std::wstring& imageName, DWORD timeoutMilliseconds = 5000);

// Starts Remote Assistance to save an invitation into the work folder and
// answers its path once the file is complete (Remote Assistance has closed
// it); Remote Assistance is left running for the assistant's connection.
// "LaunchedRemoteAssistance" when Remote Assistance already runs,
// "FailedToCreateIncidentFile" when no complete file came in time (the
// Remote Assistance started for it is ended).
std::wstring CreateIncidentFile(const std::wstring& workFolder, int checks = 30, DWORD checkInterval = 1000);

// The PC's network configuration (ipconfig /all) in "ClientInfo.txt" of the
// work folder; its path, or empty when ipconfig failed or ran too long.
std::wstring CollectClientInfo(const std::wstring& workFolder, DWORD timeoutMilliseconds = 30000);

}  // namespace RemoteAssistanceTools
