#pragma once
#include <memory>
#include <string>

#include "NetworkFakes.h"
#include "RegistryScratch.h"
#include "core/network/NetworkInterfaceWorker.h"

namespace velostra::test {

extern const wchar_t kTcpipLinkage[];
extern const wchar_t kTcpip6Linkage[];

// A phone book without entries, so that the worker does not depend on the
// machine's dial-up setup; it counts how often its entries were listed.
class EmptyRasService : public NoDialRasService {
public:
    int listings = 0;

    DWORD EnumEntries(std::vector<EntryInfo>& entries) override;
    DWORD EnumConnections(std::vector<ConnectionInfo>& connections) override;
    DWORD GetConnectState(HRASCONN, RASCONNSTATE&) override { return ERROR_INVALID_HANDLE; }
};

// One PC as the interface code sees it: tables built by the test, the
// registry keys it reads pre-filled (and put back afterwards), a recording
// tool runner and a worker over all of them.
class NetworkScenario {
public:
    NetworkScenario();
    ~NetworkScenario();

    // An Ethernet adapter with a GUID of our own range, bound to IPv4.
    FakeAdapter& AddAdapter(unsigned long number, const std::wstring& alias, NET_IFINDEX index);
    void Bind(const FakeAdapter& adapter, const wchar_t* linkageKey = kTcpipLinkage);

    static std::wstring GuidText(const FakeAdapter& adapter);
    // Below HKEY_LOCAL_MACHINE, without the root.
    static std::wstring TcpipKey(const FakeAdapter& adapter);
    static std::wstring Tcpip6Key(const FakeAdapter& adapter);
    static std::wstring NetBTKey(const FakeAdapter& adapter);

    // Made on first use, after the test has described the PC.
    core::NetworkInterfaceWorker& Worker();
    core::Interface& Add(const FakeAdapter& adapter);

    std::shared_ptr<FakeNetworkTables> tables = std::make_shared<FakeNetworkTables>();
    std::shared_ptr<FakeNeighborResolver> neighbors = std::make_shared<FakeNeighborResolver>();
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::shared_ptr<EmptyRasService> ras = std::make_shared<EmptyRasService>();
    core::NetworkServices services;
    RegistryScratch registry;

private:
    std::unique_ptr<core::NetworkInterfaceWorker> worker_;
    bool comInitialized_ = false;
};

// The error log's current text, to see what a step added.
std::string ReadErrorLog();

}  // namespace velostra::test
