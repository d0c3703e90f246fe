#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/workers/InternetOptions.h"
#include "core/workers/Worker.h"

namespace velostra::core {

// The current user's browser connection settings: the LAN proxy (automatic
// configuration script, automatic detection, proxy server and bypass list),
// the WinINet time-outs, the dial-up behaviour with its default entry and the
// start pages. Read and written through WinINet and the user's registry.
class InternetOptionWorker : public Worker {
public:
    explicit InternetOptionWorker(InternetOptions& options = InternetOptions::System());

    bool RequireAdministrator() const override { return false; }

    void OnGetSystemConfiguration();
    void OnSetSystemConfiguration();

    std::wstring GetAutoDialType() const { return autoDialType; }
    std::wstring GetDefaultConnection() const { return defaultConnection; }
    std::wstring GetAutoConfigUrl() const { return autoConfigUrl; }
    std::wstring GetProxyServer() const { return proxyServer; }
    std::wstring GetProxyBypass() const { return proxyBypass; }

    // Milliseconds; -1 is the "not set" value, 0 is never applied.
    std::int32_t connectTimeout = -1;
    std::int32_t receiveTimeout = -1;
    std::int32_t sendTimeout = -1;
    // "DISABLE", "ENABLE_NO_NET_AUTODIAL" or "ENABLE_AUTODIAL".
    std::wstring autoDialType = L"DISABLE";
    std::wstring defaultConnection;
    std::wstring autoConfigUrl;
    std::int32_t autoDetect = 1;
    std::wstring proxyServer;
    std::wstring proxyBypass;
    // The first is the main start page.
    std::vector<std::wstring> homePages;

private:
    void ReadProxySettings();
    void ReadTimeouts();
    void ReadDialUpSettings();
    void ReadHomePages();
    void ApplyProxySettings();
    void ApplyTimeouts();
    void ApplyDialUpSettings();
    void ApplyHomePages();

    InternetOptions* options_;
};

}  // namespace velostra::core
