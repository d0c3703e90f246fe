/*
 * Builds the test PC. The constructor starts COM and wires the shared fakes into one
 * NetworkServices. AddAdapter and Bind describe adapters in the fake tables and the Tcpip linkage,
 * Worker makes the worker over those services on first call, and the destructor drops the worker
 * before COM shuts down.
 */
#include "NetworkScenario.h"

#include <objbase.h>

#include <cstdio>
#include <stdexcept>

#include "NetworkFakes.h"
#include "TestFiles.h"
#include "foundation/Guid.h"
#include "foundation/VelostraProfile.h"

namespace velostra::test {

const wchar_t kTcpipLinkage[] = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Linkage";
const wchar_t kTcpip6Linkage[] = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip6\\Linkage";

namespace {

const wchar_t kServices[] = L"SYSTEM\\CurrentControlSet\\Services\\";

}  // namespace

NetworkScenario::NetworkScenario() {
    // The result is kept so that CoUninitialize only balances a successful start.
    comInitialized_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    services.tables = tables;
    services.neighbors = neighbors;
    services.processes = runner;
    services.ras = ras;
    services.toolTimeoutMs = 5000;
}

NetworkScenario::~NetworkScenario() {
    // The worker is destroyed first, while COM is still running.
    worker_.reset();
    if (comInitialized_) {
        ::CoUninitialize();
    }
}

FakeAdapter& NetworkScenario::AddAdapter(unsigned long number, const std::wstring& alias, NET_IFINDEX index) {
    FakeAdapter adapter;
    adapter.alias = alias;
    adapter.guid = MakeGuid(number);
    adapter.index = index;
    tables->adapters.push_back(adapter);
    // The reference stays valid across later AddAdapter calls, because push_back on a deque does
    // not move earlier elements.
    return tables->adapters.back();
}

void NetworkScenario::Bind(const FakeAdapter& adapter, const wchar_t* linkageKey) {
    // Appends "\Device\" followed by the adapter's GUID text to the Bind multi-string of the
    // chosen linkage key.
    registry.AppendMultiString(linkageKey, L"Bind", L"\\Device\\" + GuidText(adapter));
}

DWORD EmptyRasService::EnumEntries(std::vector<EntryInfo>& entries) {
    // Counted so tests can see how often the worker listed the phone book.
    ++listings;
    entries.clear();
    return 0;
}

DWORD EmptyRasService::EnumConnections(std::vector<ConnectionInfo>& connections) {
    connections.clear();
    return 0;
}

std::wstring NetworkScenario::GuidText(const FakeAdapter& adapter) { return Guid(adapter.guid).ToString(); }

std::wstring NetworkScenario::TcpipKey(const FakeAdapter& adapter) {
    return std::wstring(kServices) + L"Tcpip\\Parameters\\interfaces\\" + GuidText(adapter);
}

std::wstring NetworkScenario::Tcpip6Key(const FakeAdapter& adapter) {
    return std::wstring(kServices) + L"Tcpip6\\Parameters\\interfaces\\" + GuidText(adapter);
}

std::wstring NetworkScenario::NetBTKey(const FakeAdapter& adapter) {
    return std::wstring(kServices) + L"NetBT\\Parameters\\Interfaces\\Tcpip_" + GuidText(adapter);
}

core::NetworkInterfaceWorker& NetworkScenario::Worker() {
    if (!worker_) {
        worker_ = std::make_unique<core::NetworkInterfaceWorker>(services);
    }
    return *worker_;
}

core::Interface& NetworkScenario::Add(const FakeAdapter& adapter) {
    core::Interface* added = Worker().AddInterface(GuidText(adapter));
    if (added == nullptr) {
        // Throws instead of handing back a null reference, so a test that expects the adapter
        // fails at once.
        throw std::runtime_error("adapter not added");
    }
    return *added;
}

std::string ReadErrorLog() { return ReadBytes(VelostraProfile::GetErrorLogPath()); }

}  // namespace velostra::test
