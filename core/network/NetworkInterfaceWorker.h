#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/Interface.h"
#include "core/network/InterfaceIdentity.h"
#include "core/network/NetworkServices.h"
#include "core/network/RasEntry.h"
#include "core/workers/Worker.h"
#include "foundation/ByteBuffer.h"

namespace velostra::core {

// The network-interface item: the global NetBIOS, DNS search-list and WinHTTP
// settings, the stored adapters and dial-up entries. It lists this PC's
// adapters when it is made, its phone-book entries when first asked, and
// caches the system tables its adapters query.
class NetworkInterfaceWorker : public Worker {
public:
    // Reads this PC's adapters and entries through the system.
    NetworkInterfaceWorker();
    // The same through the given services (null members: the system's).
    explicit NetworkInterfaceWorker(NetworkServices services);
    ~NetworkInterfaceWorker() override;
    NetworkInterfaceWorker(const NetworkInterfaceWorker&) = delete;
    NetworkInterfaceWorker& operator=(const NetworkInterfaceWorker&) = delete;

    bool RequireAdministrator() const override { return true; }

    // id: a GUID text (exact case), or an interface index of at most four
    // digits. Null when this PC has no such adapter bound to IP.
    Interface* AddInterface(const std::wstring& id);

    // The tables stay valid until the next call of the same function with
    // useCache false, or the worker's end.
    const MIB_IF_TABLE2* GetMibInterfaces(bool useCache);
    // Null when the system has no adapters.
    const IP_ADAPTER_ADDRESSES* GetSystemAddresses(bool useCache);
    // Null when the system has no routes.
    const MIB_IPFORWARD_TABLE2* GetSystemRoutingTable(bool useCache);

    void OnGetSystemConfiguration();
    void OnSetSystemConfiguration();

    const NetworkServices& GetServices() const { return services_; }

    bool GetEnableDns() const { return enableDns_; }
    void SetEnableDns(bool value) { enableDns_ = value; }
    bool GetEnableLmHosts() const { return enableLmHosts_; }
    void SetEnableLmHosts(bool value) { enableLmHosts_ = value; }
    bool GetEnableProxy() const { return enableProxy_; }
    void SetEnableProxy(bool value) { enableProxy_ = value; }
    const std::wstring& GetScopeId() const { return scopeId_; }
    void SetScopeId(const std::wstring& value) { scopeId_ = value; }
    std::vector<std::wstring>& GetSearchList() { return searchList_; }
    const std::vector<std::wstring>& GetSearchList() const { return searchList_; }
    ByteBuffer GetWinHttpSettings() const { return winHttpSettings_; }
    void SetWinHttpSettings(const ByteBuffer& value) { winHttpSettings_ = value; }

    const std::vector<InterfaceIdentity>& GetSystemInterfaces() const { return systemInterfaces_; }
    const std::vector<std::unique_ptr<Interface>>& GetInterfaces() const { return interfaces_; }
    // Listed from the system at the first call, then kept: loading a
    // configuration never needs this PC's phone book.
    const std::vector<RasEntry>& GetSystemRasEntries();
    std::vector<RasEntry>& GetRasEntries() { return rasEntries_; }
    const std::vector<RasEntry>& GetRasEntries() const { return rasEntries_; }

private:
    std::wstring GuidTextOfIndex(const std::wstring& decimalIndex);

    NetworkServices services_;
    bool enableDns_ = false;
    bool enableLmHosts_ = true;
    bool enableProxy_ = false;
    std::wstring scopeId_;
    std::vector<std::wstring> searchList_;
    ByteBuffer winHttpSettings_;
    std::vector<InterfaceIdentity> systemInterfaces_;
    std::vector<std::unique_ptr<Interface>> interfaces_;
    std::optional<std::vector<RasEntry>> systemRasEntries_;
    std::vector<RasEntry> rasEntries_;
    std::shared_ptr<const MIB_IF_TABLE2> interfaceTable_;
    std::shared_ptr<const IP_ADAPTER_ADDRESSES> adapterAddresses_;
    bool adapterAddressesRead_ = false;
    std::shared_ptr<const MIB_IPFORWARD_TABLE2> routingTable_;
    bool routingTableRead_ = false;
};

}  // namespace velostra::core
