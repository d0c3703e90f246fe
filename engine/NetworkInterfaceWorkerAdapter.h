#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ConnectivityService.h"
#include "engine/ConnectivityWaitEntry.h"
#include "engine/WorkerAdapter.h"

namespace velostra::core {
class Interface;
class NetworkInterfaceWorker;
class RasEntry;
}

namespace velostra::ui {

// The network-interface item: global name-resolution settings, every stored
// adapter (those to be off first), a wait until the adapters to be on are
// back on their captured network, then the dial-up and VPN entries.
class NetworkInterfaceWorkerAdapter : public WorkerAdapter {
public:
    static constexpr DWORD DefaultConnectivityTimeout = 15000;

    // The worker stays owned by its configuration. The service defaults to
    // the system's Network List Manager.
    explicit NetworkInterfaceWorkerAdapter(core::NetworkInterfaceWorker* worker,
                                           ConnectivityServiceFactory connectivityService = nullptr);

    bool RequireAdministrator() const override { return true; }

    core::NetworkInterfaceWorker* GetWorker() const { return worker; }
    // Parent of the dial-up dialogs; none in the console program.
    void SetOwnerWindow(HWND window) { ownerWindow = window; }
    HWND GetOwnerWindow() const { return ownerWindow; }
    DWORD GetConnectivityTimeout() const { return connectivityTimeout; }
    void SetConnectivityTimeout(DWORD milliseconds) { connectivityTimeout = milliseconds; }

    // Applies and reports one adapter / one dial-up entry; false when it failed.
    bool SetInterface(WorkerReportDocument& report, core::Interface& networkInterface);
    bool SetRasEntry(WorkerReportDocument& report, core::RasEntry& entry);

    // Waits at most the connectivity time limit until every adapter with
    // captured IP settings has the connectivity it was captured with. A time
    // limit reached is logged, not thrown; throws RuntimeException when the
    // watcher thread cannot start.
    void WaitForConnect(const std::vector<core::Interface*>& interfaces);

    // Body of the watcher thread: watches the entries until stopEvent is set.
    // Every error stays on this thread: it is logged and ends the wait.
    static unsigned WaitForConnectCallback(const std::vector<std::shared_ptr<ConnectivityWaitEntry>>& entries,
                                           const ConnectivityServiceFactory& makeService, HANDLE stopEvent);

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    void ReportInterface(WorkerReportDocument& report, DOMElement& entity, core::Interface& networkInterface);

    core::NetworkInterfaceWorker* worker;
    HWND ownerWindow = nullptr;
    ConnectivityServiceFactory connectivityService;
    DWORD connectivityTimeout = DefaultConnectivityTimeout;
};

}  // namespace velostra::ui
