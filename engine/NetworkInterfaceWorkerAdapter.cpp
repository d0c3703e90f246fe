/*
 * Applies captured network settings and reports them. OnSetSystemConfiguration runs the worker's
 * global step, saves the adapters that are to be off, then those that are to be on, waits for the
 * latter to regain connectivity, and finally applies the dial-up entries. The wait blocks the
 * calling thread on each entry's event. A watcher thread owns a multithreaded COM apartment, a
 * service made by the factory, and the NetworkConnectionObserver that marks entries. The caller
 * sets a stop event and joins the thread, and any watcher failure marks every entry reached so
 * that the wait ends early.
 */
#include "engine/NetworkInterfaceWorkerAdapter.h"

#include <process.h>

#include <cerrno>
#include <exception>
#include <string>

#include "core/network/Interface.h"
#include "core/network/MbnAdapter.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/RasEntry.h"
#include "core/network/WiFiAdapter.h"
#include "engine/NetworkConnectionObserver.h"
#include "engine/SystemConnectivityService.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/ErrorLog.h"
#include "foundation/StringUtil.h"

namespace velostra::ui {

namespace {

// String and icon resource ids, used with LoadResourceString and the base constructor.
enum NetworkTextId : UINT {
    IDS_NETWORK_ICON = 12564,
    IDS_NETWORK_NAME = 12545,
    IDS_NETWORK_DESCRIPTION = 12546,
    IDS_STATUS = 12547,
    IDS_ENABLED = 12548,
    IDS_DISABLED = 12549,
    IDS_INTERFACE_NAME = 12550,
    IDS_IP_ADDRESS = 12552,
    IDS_DEFAULT_GATEWAY = 12553,
    IDS_DNS_SERVER = 12554,
    IDS_DNS_AUTOMATICALLY = 12555,
    IDS_DNS_SUFFIX = 12556,
    IDS_DNS_SUFFIXES = 12557,
    IDS_WINS_ADDRESSES = 12558,
    IDS_NETBIOS = 12559,
    IDS_NETBIOS_ENABLE = 12560,
    IDS_NETBIOS_DISABLE = 12561,
    IDS_NETBIOS_DHCP = 12562,
    IDS_NETBIOS_UNKNOWN = 12563,
    IDS_IP_AUTOMATICALLY = 12565,
    IDS_CONNECTED = 12566,
    IDS_DISCONNECTED = 12567,
    IDS_OFF = 12571,
};

// Context names written with each logged error, one for each method that logs.
const wchar_t kSetInterface[] = L"NetworkInterfaceWorkerAdapter::SetInterface";
const wchar_t kSetRasEntry[] = L"NetworkInterfaceWorkerAdapter::SetRasEntry";
const wchar_t kOnSet[] = L"NetworkInterfaceWorkerAdapter::OnSetSystemConfiguration";
const wchar_t kWaitForConnect[] = L"NetworkInterfaceWorkerAdapter::WaitForConnect";
const wchar_t kWaitCallback[] = L"NetworkInterfaceWorkerAdapter::WaitForConnectCallback";

// Formats as "<enabled> (<state>)", for example the enabled text followed by the connected text in
// parentheses.
std::wstring EnabledWith(UINT stateId) {
    return FormatPrintf(L"%s (%s)", LoadResourceString(IDS_ENABLED).c_str(), LoadResourceString(stateId).c_str());
}

// Checks disabled first, then Wi-Fi, then mobile broadband, and an enabled adapter of neither kind
// gets the plain enabled text. A Wi-Fi adapter that is not connected reads as off when its radio
// is powered down.
std::wstring StatusText(const core::Interface& networkInterface) {
    if (!networkInterface.GetEnabled()) {
        return LoadResourceString(IDS_DISABLED);
    }
    if (const core::WiFiAdapter* wifi = networkInterface.GetWiFi()) {
        if (wifi->GetConnect() == core::ConnectMode_Connect) {
            return EnabledWith(IDS_CONNECTED);
        }
        return EnabledWith(wifi->GetPowerOn() ? IDS_DISCONNECTED : IDS_OFF);
    }
    if (const core::MbnAdapter* mbn = networkInterface.GetMbn()) {
        return EnabledWith(mbn->GetConnect() == core::ConnectMode_Connect ? IDS_CONNECTED : IDS_DISCONNECTED);
    }
    return LoadResourceString(IDS_ENABLED);
}

// Any option other than the three known strings, including an empty one, gives the unknown text.
std::wstring NetbiosText(const std::wstring& option) {
    if (option == L"ENABLE") {
        return LoadResourceString(IDS_NETBIOS_ENABLE);
    }
    if (option == L"DISABLE") {
        return LoadResourceString(IDS_NETBIOS_DISABLE);
    }
    if (option == L"ENABLE_VIA_DHCP") {
        return LoadResourceString(IDS_NETBIOS_DHCP);
    }
    return LoadResourceString(IDS_NETBIOS_UNKNOWN);
}

// Every address is followed by a newline, so a non-empty result ends with one and an empty list
// gives an empty string.
std::wstring AddressLines(const std::vector<core::AddressEntry>& entries) {
    std::wstring text;
    for (const core::AddressEntry& entry : entries) {
        text += entry.ipAddress + L"\n";
    }
    return text;
}

// Used on failure paths so that the waiting thread stops waiting for these entries instead of
// sitting out the time limit.
void MarkAllReached(const std::vector<std::shared_ptr<ConnectivityWaitEntry>>& entries) {
    for (const std::shared_ptr<ConnectivityWaitEntry>& entry : entries) {
        entry->MarkReached();
    }
}

// What the watcher thread owns: its own references to the entries and the
// stop event, so nothing it uses goes away before it ends.
struct WatcherStart {
    std::vector<std::shared_ptr<ConnectivityWaitEntry>> entries;
    ConnectivityServiceFactory makeService;
    HANDLE stopEvent;
};

// Takes ownership of the start block at once so that it is freed on every exit. An escaping
// exception marks everything reached and returns 12, which differs from the 11 that
// WaitForConnectCallback returns for failures it handles itself.
unsigned __stdcall WatcherThread(void* parameter) {
    std::unique_ptr<WatcherStart> start(static_cast<WatcherStart*>(parameter));
    try {
        return NetworkInterfaceWorkerAdapter::WaitForConnectCallback(start->entries, start->makeService,
                                                                     start->stopEvent);
    } catch (...) {
        // WaitForConnectCallback keeps its own errors; this is only the last
        // line of defence of a thread nobody else can catch for.
        MarkAllReached(start->entries);
        return 12;
    }
}

// The system's Network List Manager, made through the worker's seam.
ConnectivityServiceFactory SystemConnectivity(const core::NetworkInterfaceWorker* worker) {
    // A null worker gives a null manager factory, which is passed on to SystemConnectivityService
    // as it is.
    std::shared_ptr<core::NetworkListManagerFactory> managers = worker ? worker->GetServices().networkList : nullptr;
    // The lambda captures the shared manager factory by value, so each call makes a new service
    // that keeps that factory alive.
    return [managers] { return std::make_unique<SystemConnectivityService>(managers); };
}

// Ends the subscription however the watcher leaves its body.
class ObserverStop {
public:
    // Takes over the reference the observer starts with. The destructor stops the observer before
    // releasing it, so no event reaches an entry once the watcher leaves its body.
    explicit ObserverStop(NetworkConnectionObserver* observer) : observer_(observer) {}
    NetworkConnectionObserver* operator->() const { return observer_; }
    ~ObserverStop() {
        observer_->Stop();
        observer_->Release();
    }
    ObserverStop(const ObserverStop&) = delete;
    ObserverStop& operator=(const ObserverStop&) = delete;

private:
    NetworkConnectionObserver* observer_;
};

}  // namespace

NetworkInterfaceWorkerAdapter::NetworkInterfaceWorkerAdapter(core::NetworkInterfaceWorker* worker,
                                                             ConnectivityServiceFactory connectivityService)
    : WorkerAdapter(IDS_NETWORK_ICON, IDS_NETWORK_NAME, IDS_NETWORK_DESCRIPTION),
      worker(worker),
      connectivityService(connectivityService ? std::move(connectivityService) : SystemConnectivity(worker)) {}

std::int32_t NetworkInterfaceWorkerAdapter::OnGetSystemConfiguration(WorkerReportDocument&) {
    // Reading loads the worker's global state first, then each adapter's settings and each
    // phone-book entry.
    worker->OnGetSystemConfiguration();
    for (const std::unique_ptr<core::Interface>& networkInterface : worker->GetInterfaces()) {
        networkInterface->LoadSystemConfiguration();
    }
    for (core::RasEntry& entry : worker->GetRasEntries()) {
        entry.LoadPhoneBookEntry();
    }
    return 1;
}

WorkerResult NetworkInterfaceWorkerAdapter::OnSetSystemConfiguration(WorkerReportDocument& report) {
    // A failed adapter or dial-up entry only sets result to failed, and the loops go on with the
    // rest. Only an exception that escapes these steps ends the method early with one error row.
    WorkerResult result = WorkerResultSucceeded;
    try {
        worker->OnSetSystemConfiguration();
        // Adapters to be off go first, so that an adapter to be on does not
        // meet the same network twice while it comes up.
        for (const std::unique_ptr<core::Interface>& networkInterface : worker->GetInterfaces()) {
            if (!networkInterface->GetEnabled() && !SetInterface(report, *networkInterface)) {
                result = WorkerResultFailed;
            }
        }
        // Only adapters that saved successfully are waited for, so a failed one cannot hold the
        // wait until the time limit.
        std::vector<core::Interface*> waitList;
        for (const std::unique_ptr<core::Interface>& networkInterface : worker->GetInterfaces()) {
            if (!networkInterface->GetEnabled()) {
                continue;
            }
            if (SetInterface(report, *networkInterface)) {
                waitList.push_back(networkInterface.get());
            } else {
                result = WorkerResultFailed;
            }
        }
        // The dial-up entries run after the wait, once the adapters are back.
        WaitForConnect(waitList);
        for (core::RasEntry& entry : worker->GetRasEntries()) {
            if (!SetRasEntry(report, entry)) {
                result = WorkerResultFailed;
            }
        }
    } catch (const AccessViolationException& e) {
        AddErrorRow(report, AccessDeniedForAdministratorsText(e.GetTarget()));
        LogError(kOnSet, e.GetMessageText());
        return WorkerResultFailed;
    } catch (const Exception& e) {
        AddErrorRow(report, LoadResourceString(IDS_ERROR_UNEXPECTED));
        LogError(kOnSet, e.GetMessageText());
        return WorkerResultFailed;
    }
    return result;
}

bool NetworkInterfaceWorkerAdapter::SetInterface(WorkerReportDocument& report, core::Interface& networkInterface) {
    // The entity is added before saving, so a failed adapter still gets its own entity with the
    // error row under it.
    DOMElement entity = report.AddEntity(networkInterface.GetName());
    try {
        networkInterface.SaveSystemConfiguration();
        ReportInterface(report, entity, networkInterface);
        return true;
    } catch (const AccessViolationException& e) {
        AddErrorRow(report, entity, AccessDeniedForAdministratorsText(e.GetTarget()));
        LogError(kSetInterface, e.GetMessageText());
    } catch (const NotFoundException& e) {
        AddErrorRow(report, entity, FormatText(IDS_ERROR_NOT_FOUND, e.GetTarget()));
        LogError(kSetInterface, e.GetMessageText());
    } catch (const LinkConnectionException& e) {
        AddErrorRow(report, entity, FormatText(IDS_ERROR_LINK_CONNECTION, e.GetTarget()));
        LogError(kSetInterface, e.GetMessageText());
    } catch (const TimeoutException& e) {
        // The text includes the milliseconds carried by the exception.
        AddErrorRow(report, entity, TimeoutText(e.GetMilliseconds()));
        LogError(kSetInterface, e.GetMessageText());
    } catch (const Exception& e) {
        AddErrorRow(report, entity, LoadResourceString(IDS_ERROR_UNEXPECTED));
        LogError(kSetInterface, e.GetMessageText());
    }
    // Each caught failure ends here with false, after one error row and one log line.
    return false;
}

void NetworkInterfaceWorkerAdapter::ReportInterface(WorkerReportDocument& report, DOMElement& entity,
                                                    core::Interface& networkInterface) {
    const bool on = networkInterface.GetEnabled();
    report.AddAttributeTo(entity, IDS_STATUS, StatusText(networkInterface));
    report.AddAttributeTo(entity, IDS_STATUS, LoadResourceString(on ? IDS_ENABLED : IDS_DISABLED));
    report.AddAttributeTo(entity, IDS_INTERFACE_NAME, networkInterface.GetName());
    // A disabled adapter reports only its status and name, and nothing about its addresses.
    if (!on) {
        return;
    }
    if (const core::IPSettings* ipv4 = networkInterface.GetIPv4()) {
        std::wstring addresses;
        for (const core::AddressEntry& address : ipv4->addresses) {
            addresses += FormatPrintf(L"%s/%s\n", address.ipAddress.c_str(), address.subnetMask.c_str());
        }
        report.AddAttributeTo(entity, IDS_IP_ADDRESS,
                              ipv4->addresses.empty() ? LoadResourceString(IDS_IP_AUTOMATICALLY) : addresses);
        std::wstring gateways;
        for (const core::AddressEntry& gateway : ipv4->gateways) {
            gateways += FormatPrintf(L"%s (%d)\n", gateway.ipAddress.c_str(), gateway.metric);
        }
        report.AddAttributeTo(entity, IDS_DEFAULT_GATEWAY, gateways);
        if (!ipv4->dnsServers.empty()) {
            report.AddAttributeTo(entity, IDS_DNS_SERVER, AddressLines(ipv4->dnsServers));
        } else if (ipv4->addresses.empty()) {
            report.AddAttributeTo(entity, IDS_DNS_SERVER, LoadResourceString(IDS_DNS_AUTOMATICALLY));
        }
    }
    report.AddAttributeTo(entity, IDS_DNS_SUFFIX, networkInterface.GetDnsDomain());
    std::wstring suffixes;
    // The search list comes from the worker, not the adapter, so every enabled adapter repeats the
    // same suffixes.
    for (const std::wstring& suffix : worker->GetSearchList()) {
        suffixes += suffix + L"\n";
    }
    report.AddAttributeTo(entity, IDS_DNS_SUFFIXES, suffixes);
    report.AddAttributeTo(entity, IDS_WINS_ADDRESSES, AddressLines(networkInterface.GetWinsServers()));
    report.AddAttributeTo(entity, IDS_NETBIOS, NetbiosText(networkInterface.GetTcpipNetbiosOption()));
}

bool NetworkInterfaceWorkerAdapter::SetRasEntry(WorkerReportDocument& report, core::RasEntry& entry) {
    DOMElement entity = report.AddEntity(entry.GetName());
    try {
        entry.SavePhoneBookEntry();
        bool ok = true;
        // The entry is dialed or hung up only when the wanted state differs from the current one,
        // and Disconnect always counts as succeeding.
        if (entry.GetConnect() != entry.GetCurrentStatus()) {
            ok = entry.GetConnect() == core::RasConnectionStatus_Connected ? entry.Connect(ownerWindow)
                                                                             : (entry.Disconnect(), true);
        }
        // The status row shows the wanted state whether or not dialing succeeded; only the
        // entity's report type shows the outcome.
        report.SetEntityReportType(entity, ok ? ReportType::Information : ReportType::Error);
        report.AddAttributeTo(entity, IDS_STATUS,
                              LoadResourceString(entry.GetConnect() == core::RasConnectionStatus_Connected
                                                     ? IDS_CONNECTED
                                                     : IDS_DISCONNECTED));
        return ok;
    } catch (const AccessViolationException& e) {
        AddErrorRow(report, entity, AccessDeniedForAdministratorsText(e.GetTarget()));
        LogError(kSetRasEntry, e.GetMessageText());
    } catch (const NotFoundException& e) {
        AddErrorRow(report, entity, FormatText(IDS_ERROR_NOT_FOUND, e.GetTarget()));
        LogError(kSetRasEntry, e.GetMessageText());
    } catch (const Exception& e) {
        AddErrorRow(report, entity, LoadResourceString(IDS_ERROR_UNEXPECTED));
        LogError(kSetRasEntry, e.GetMessageText());
    }
    return false;
}

void NetworkInterfaceWorkerAdapter::WaitForConnect(const std::vector<core::Interface*>& interfaces) {
    std::vector<std::shared_ptr<ConnectivityWaitEntry>> entries;
    for (core::Interface* networkInterface : interfaces) {
        // An adapter whose wanted connectivity is 0 gets no entry and is not waited for.
        const std::uint32_t wanted = ConnectivityWaitEntry::WantedConnectivity(*networkInterface);
        if (wanted != 0) {
            entries.push_back(std::make_shared<ConnectivityWaitEntry>(networkInterface, wanted));
        }
    }
    // Nothing to wait for, or more than one wait can take: a wait on zero
    // handles, or on too many, fails at once anyway.
    if (entries.empty() || entries.size() > MAXIMUM_WAIT_OBJECTS) {
        return;
    }
    // Everything that can throw comes before the watcher starts: once it
    // runs, only the stop and the join below may end this function.
    std::vector<HANDLE> events;
    for (const std::shared_ptr<ConnectivityWaitEntry>& entry : entries) {
        events.push_back(entry->event.get());
    }
    // The event is manual-reset and starts unset, so once it is set it stays set, however late the
    // watcher checks it.
    UniqueKernelHandle stopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent) {
        throw RuntimeException(kWaitForConnect, L"CreateEvent", ::GetLastError());
    }
    // The thread gets its own copies of the entry pointers and of the factory. The stop event
    // handle is borrowed and stays open until this function returns after the join.
    auto start = std::make_unique<WatcherStart>(WatcherStart{entries, connectivityService, stopEvent.get()});
    UniqueKernelHandle watcher(
        reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, WatcherThread, start.get(), 0, nullptr)));
    if (!watcher) {
        // _beginthreadex returns 0 on failure and sets errno, so errno is read before anything
        // else can change it.
        const int error = errno;
        throw RuntimeException(kWaitForConnect,
                               FormatPrintf(L"Failed to start WaitForConnectCallback thread [errno:%d]", error),
                               ::GetLastError());
    }
    // This is released only after the thread has started; if starting failed, start still frees
    // the block.
    start.release();  // the thread owns it now

    // With bWaitAll set to TRUE, the call returns only when every entry is reached or the time
    // limit passes. With the 15000 ms default, two adapters where one never reconnects end the
    // wait after 15 s.
    const DWORD waited =
        ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), TRUE, connectivityTimeout);
    // A timeout or a failed wait is only logged, and the adapters stay reported as saved either
    // way.
    if (waited == WAIT_TIMEOUT) {
        ErrorLog::Write(kWaitForConnect,
                        FormatPrintf(L"Connectivity Check Timeout (%d msec)", static_cast<int>(connectivityTimeout)));
    } else if (waited == WAIT_FAILED) {
        ErrorLog::WriteWithResult(kWaitForConnect, L"WaitForMultipleObjects()", static_cast<long>(::GetLastError()));
    }
    // The subscription ends on the watcher's own thread, in the apartment
    // that made it, before the entries are let go.
    ::SetEvent(stopEvent.get());
    ::WaitForSingleObject(watcher.get(), INFINITE);
}

unsigned NetworkInterfaceWorkerAdapter::WaitForConnectCallback(
    const std::vector<std::shared_ptr<ConnectivityWaitEntry>>& entries, const ConnectivityServiceFactory& makeService,
    HANDLE stopEvent) {
    try {
        // The subscription's calls arrive on the service's threads; this
        // apartment keeps them legal until the subscription has ended.
        ComApartmentGuard apartment;
        apartment.Initialize(COINIT_MULTITHREADED);
        // The service is made on the watcher thread, inside the apartment. Locals are destroyed in
        // reverse order, so the observer stops before the service goes and the service goes before
        // the apartment ends.
        std::unique_ptr<ConnectivityService> service = makeService();
        if (!service) {
            throw RuntimeException(kWaitCallback, L"ConnectivityService", static_cast<std::uint32_t>(E_POINTER));
        }
        // The observer holds a reference to *service, which is why it must be declared after the
        // service.
        ObserverStop observer(new NetworkConnectionObserver(*service));
        const HRESULT hr = observer->GetConnectivityAsync(entries);
        if (FAILED(hr)) {
            ErrorLog::WriteWithResult(kWaitCallback, L"NetworkConnectionObserver::GetConnectivityAsync()", hr);
            MarkAllReached(entries);
            // A failed subscription returns at once without waiting for stopEvent. The caller's
            // later SetEvent and join still finish, because the thread has already ended.
            return 11;
        }
        ::WaitForSingleObject(stopEvent, INFINITE);
        return 0;
    } catch (const Exception& e) {
        ErrorLog::Write(kWaitCallback, e.GetMessageText());
    } catch (const std::exception& e) {
        ErrorLog::Write(kWaitCallback, ToWideString(e.what()));
    } catch (...) {
        ErrorLog::Write(kWaitCallback, L"unexpected exception.");
    }
    // Whatever went wrong, the waiter must not sit out the time limit for it.
    MarkAllReached(entries);
    return 11;
}

}  // namespace velostra::ui
