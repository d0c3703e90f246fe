#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <netlistmgr.h>
#include <wrl/client.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/network/AddressEntry.h"
#include "core/network/IPSettings.h"
#include "core/network/InterfaceIdentity.h"

namespace velostra::core {

class MbnAdapter;
class NetworkInterfaceWorker;
class WiFiAdapter;

// A connection of the Network List Manager together with the manager that
// gave it out: some implementations free their connections with their
// manager, whatever the connections' reference counts, so the manager is
// released last. Both belong to the apartment of the thread that asked.
struct NetworkConnection {
    Microsoft::WRL::ComPtr<INetworkListManager> manager;
    Microsoft::WRL::ComPtr<INetworkConnection> connection;
};

enum InterfaceStatus : int {
    InterfaceStatus_NotPresent = 0,
    InterfaceStatus_Disabled = 1,
    InterfaceStatus_Connected = 2,
    InterfaceStatus_Disconnected = 3,
    InterfaceStatus_Unknown = 4,
};

enum InterfaceType : int {
    InterfaceType_Unknown = 0,
    InterfaceType_Ethernet = 1,
    InterfaceType_WiFi = 2,
    InterfaceType_MobileBroadband = 3,
    InterfaceType_Other = 4,
};

// The settings of one network adapter of this PC: enabled or not, its IPv4
// and IPv6 settings, DNS suffix and registration, NetBIOS option and WINS
// servers, and its Wi-Fi or mobile-broadband part. It belongs to the worker
// that made it, whose system tables it reads.
class Interface {
public:
    Interface(NetworkInterfaceWorker* owner, const InterfaceIdentity& identity);
    virtual ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // Back to an adapter with no settings: disabled, no IP records, no wireless part.
    void Reset();

    const InterfaceIdentity& GetIdentity() const { return identity_; }
    std::wstring GetId() const { return identity_.GetId(); }
    const std::wstring& GetName() const { return identity_.GetName(); }
    int GetIndex() const { return identity_.GetIndex(); }

    // Re-reads the interface table unless useCache; the adapter-address list
    // stays as cached.
    InterfaceStatus GetStatus(bool useCache = false);
    InterfaceType GetInterfaceType();
    // The adapter's row; a zero-filled row with index -1 when it has none.
    MIB_IF_ROW2 GetMibInterface(bool useCache);
    // The Network List Manager's connection of this adapter (none when the
    // manager knows none), held with a manager of its own. Throws
    // RuntimeException when the manager cannot be created.
    NetworkConnection GetNetworkConnection() const;

    // Replaces every setting by the adapter's current ones.
    void LoadSystemConfiguration();
    // Puts the stored settings back onto the adapter.
    void SaveSystemConfiguration();

    // The neighbour's MAC address as "xx:xx:xx:xx:xx:xx"; all zeros (and one log
    // entry) when it does not answer. family is AF_INET or AF_INET6.
    std::wstring ResolveMacAddress(int family, const std::wstring& address);

    // Runs <system folder>\<tool>.exe hidden with the arguments, at most the
    // worker's tool time limit, and returns its exit code. With log, a non-zero
    // exit code is logged with the tool's output.
    DWORD ExecuteSystemUtility(const std::wstring& tool, const std::wstring& arguments, bool log);
    // Runs "netsh interface <command>" with name="value" arguments in name
    // order. With throwFlag a non-zero exit code throws; without, it is logged.
    void ExecuteNetShell(const std::wstring& command, const std::map<std::wstring, std::wstring>& arguments,
                         bool throwFlag);

    void EnableIPv4(bool enable);
    void EnableIPv6(bool enable);
    void EnableWiFi(bool enable);
    void EnableMbn(bool enable);

    IPSettings* GetIPv4() { return ipv4_.get(); }
    const IPSettings* GetIPv4() const { return ipv4_.get(); }
    IPSettings* GetIPv6() { return ipv6_.get(); }
    const IPSettings* GetIPv6() const { return ipv6_.get(); }
    WiFiAdapter* GetWiFi() const { return wifi_.get(); }
    MbnAdapter* GetMbn() const { return mbn_.get(); }

    bool GetEnabled() const { return enabled_ != 0; }
    void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    const std::wstring& GetDnsDomain() const { return dnsDomain_; }
    void SetDnsDomain(const std::wstring& domain) { dnsDomain_ = domain; }
    // "ENABLE", "ENABLE_VIA_DHCP" or "DISABLE".
    const std::wstring& GetTcpipNetbiosOption() const { return tcpipNetbiosOption_; }
    void SetTcpipNetbiosOption(const std::wstring& option) { tcpipNetbiosOption_ = option; }
    std::vector<AddressEntry>& GetWinsServers() { return winsServers_; }
    const std::vector<AddressEntry>& GetWinsServers() const { return winsServers_; }
    // 0 not read, 1 register this connection's addresses in DNS, 2 do not.
    int GetDynamicDnsEnabled() const { return dynamicDnsEnabled_; }
    void SetDynamicDnsEnabled(int value) { dynamicDnsEnabled_ = value; }
    // 0 not read, 1 also register the connection's suffix, 2 do not.
    int GetRegisterAdapterName() const { return registerAdapterName_; }
    void SetRegisterAdapterName(int value) { registerAdapterName_ = value; }

private:
    const IP_ADAPTER_ADDRESSES* FindSystemAddresses();
    bool IsBound() const;
    void ReadAddresses(ULONG64 connectivity);
    void ReadGateways();
    void ReadTcpipKeys();
    void ReadNetBTKey();

    void ValidateForNetShell(const IPSettings* ipv4, const IPSettings* ipv6) const;
    void RunNetShell(const std::wstring& command, const std::map<std::wstring, std::wstring>& arguments);
    void ApplyIPv4(const IPSettings& ipv4, bool windows60);
    void ApplyIPv6(const IPSettings& ipv6, bool windows60);
    void ApplyDnsServers(const wchar_t* family, const std::vector<AddressEntry>& servers, bool windows60);
    void WriteTcpipKey();
    void WriteNetBTKey();

    NetworkInterfaceWorker* owner_;
    InterfaceIdentity identity_;
    std::unique_ptr<WiFiAdapter> wifi_;
    std::unique_ptr<MbnAdapter> mbn_;
    int enabled_ = 0;
    std::unique_ptr<IPSettings> ipv4_;
    std::unique_ptr<IPSettings> ipv6_;
    std::wstring dnsDomain_;
    std::wstring tcpipNetbiosOption_;
    std::vector<AddressEntry> winsServers_;
    int dynamicDnsEnabled_ = 0;
    int registerAdapterName_ = 0;
};

}  // namespace velostra::core
