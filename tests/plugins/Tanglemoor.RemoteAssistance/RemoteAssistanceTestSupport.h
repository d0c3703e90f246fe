#pragma once
#include <windows.h>
#include <wincrypt.h>

#include <map>
#include <string>
#include <vector>

#include "plugins/support/Exception.h"

namespace velostra::test {

std::string ReadAll(const std::wstring& path);

// The key of the plug-in exception the body throws (its first argument into
// argument), empty when it throws none.
template <class Body>
std::wstring ThrownKey(Body&& body, std::wstring* argument = nullptr) {
    try {
        body();
    } catch (const VelostraCppLib::Exception& e) {
        if (argument != nullptr) {
            *argument = e.GetArgument(1);
        }
        return e.GetKey();
    }
    return L"";
}
std::string Narrow(const std::wstring& text);

// The ids of the processes of that image name ("msra.exe") running now.
std::vector<DWORD> RunningProcesses(const wchar_t* imageName);

// The Python STARTTLS servers of the smtp_tls_server fixture: their ports by
// name and what each last received.
std::map<std::string, int> TlsServerPorts();
std::string TlsServerLog(const std::string& server);

// The fixture's throwaway root in the prefix's LocalMachine\Root while it
// lives.
class TrustedTestRoot {
public:
    TrustedTestRoot();
    ~TrustedTestRoot();
    TrustedTestRoot(const TrustedTestRoot&) = delete;
    TrustedTestRoot& operator=(const TrustedTestRoot&) = delete;
    bool IsTrusted() const { return root_ != nullptr; }

private:
    PCCERT_CONTEXT root_ = nullptr;
};

// The stand-in in place of msra.exe and tasklist.exe in system32 while it
// lives, steered through files in its control folder. Its msra.exe keeps
// running, as Remote Assistance does: a test stops it before the next test
// (and the stand-ins' removal, which a running msra.exe would block).
class SystemToolStandIns {
public:
    SystemToolStandIns();
    ~SystemToolStandIns();
    SystemToolStandIns(const SystemToolStandIns&) = delete;
    SystemToolStandIns& operator=(const SystemToolStandIns&) = delete;

    // A fresh control folder for the next test.
    void Reset(const std::wstring& name);
    void Steer(const wchar_t* file) const;
    std::string Calls() const;
    // Tells the running msra.exe stand-ins to end and waits for them, at
    // most timeoutMilliseconds; whether none runs any more.
    bool StopRemoteAssistance(DWORD timeoutMilliseconds = 10000) const;
    const std::wstring& SystemFolder() const { return system_; }

private:
    std::wstring system_;
    std::wstring control_;
};

}  // namespace velostra::test
