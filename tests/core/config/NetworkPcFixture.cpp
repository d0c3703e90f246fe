/*
 * Fakes for the Windows network services, and a NetworkPc fixture that wires them into a
 * NetworkScenario for the configuration tests. ConfigRoot points the program's profile at a
 * scratch folder once per process. NetworkPc hands the scenario's services the same shared fake
 * objects it exposes, so a test that fills tables->rows, neighbors->macs, wlan->ssids or
 * mbn->profiles after construction is seen by the code under test. WlanSessionFake and MbnAnswer
 * copy their maps when a session or instance is created, so later changes do not reach objects
 * that already exist.
 */
#include "NetworkPcFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "TestPaths.h"
#include "core/network/IPAddress.h"
#include "foundation/Exception.h"
#include "foundation/Guid.h"
#include "foundation/VelostraProfile.h"
#include "platform/mbn/MbnApi.h"

namespace velostra::test {

const std::wstring& ConfigRoot() {
    // The lambda runs only on the first call, because a function-local static is initialised once.
    // Later calls return the same path without touching the disk.
    static const std::wstring root = [] {
        const std::wstring folder = ScratchDir(L"config-network-and-agent");
        // CreateDirectoryW fails if the folder already exists, and that result is not checked. The
        // INI file and the program file name set below sit in the same scratch folder.
        const std::wstring configRoot = folder + L"\\root";
        ::CreateDirectoryW(configRoot.c_str(), nullptr);
        ::WritePrivateProfileStringW(L"Velostra", L"ConfigRoot", configRoot.c_str(),
                                     (folder + L"\\Velostra.ini").c_str());
        VelostraProfile::SetProgramFileName(folder + L"\\VelostraWizard.exe");
        return configRoot;
    }();
    return root;
}

// Builds a table in the iphlpapi layout from rows. An empty rows list gives nullptr rather than a
// table with zero entries. failRoutingTable makes the call throw instead.
std::shared_ptr<const MIB_IPFORWARD_TABLE2> RoutingTables::ReadRoutingTable() {
    if (failRoutingTable) {
        throw RuntimeException(L"RoutingTables::ReadRoutingTable", L"GetIpForwardTable2", ERROR_NOT_SUPPORTED);
    }
    if (rows.empty()) {
        return nullptr;
    }
    // MIB_IPFORWARD_TABLE2 already holds one MIB_IPFORWARD_ROW2, so only rows.size() - 1 extra
    // rows are added. For example, 3 rows need sizeof(MIB_IPFORWARD_TABLE2) + 2 *
    // sizeof(MIB_IPFORWARD_ROW2). The rows.empty() check above keeps the subtraction from
    // wrapping.
    const size_t size = sizeof(MIB_IPFORWARD_TABLE2) + (rows.size() - 1) * sizeof(MIB_IPFORWARD_ROW2);
    // The trailing () zero-fills the buffer, so every row field not set below stays zero,
    // including the destination prefix address.
    auto storage = std::shared_ptr<unsigned char>(new unsigned char[size](), std::default_delete<unsigned char[]>());
    auto table = reinterpret_cast<MIB_IPFORWARD_TABLE2*>(storage.get());
    table->NumEntries = static_cast<ULONG>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        MIB_IPFORWARD_ROW2& row = table->Table[i];
        row.InterfaceIndex = rows[i].index;
        // The LUID is given the same number as the interface index, so a lookup by either one
        // finds the same row.
        row.InterfaceLuid.Value = rows[i].index;
        row.DestinationPrefix.PrefixLength = rows[i].prefixLength;
        row.DestinationPrefix.Prefix.si_family = static_cast<ADDRESS_FAMILY>(rows[i].family);
        row.Immortal = rows[i].immortal;
        // Any family other than AF_INET is written as IPv6. ConvertFrom*String throws on malformed
        // text, so a bad nextHop surfaces here as a RuntimeException.
        if (rows[i].family == AF_INET) {
            row.NextHop.Ipv4.sin_family = AF_INET;
            row.NextHop.Ipv4.sin_addr.S_un.S_addr = core::IPAddress::ConvertFromIpv4String(rows[i].nextHop);
        } else {
            row.NextHop.Ipv6.sin6_family = AF_INET6;
            row.NextHop.Ipv6.sin6_addr = core::IPAddress::ConvertFromIpv6String(rows[i].nextHop);
        }
    }
    // The aliasing constructor shares ownership of the byte buffer while pointing at the table.
    // The buffer is freed with delete[] when the last copy goes away.
    return std::shared_ptr<const MIB_IPFORWARD_TABLE2>(storage, table);
}

// Formats the row's neighbour address as text and looks it up in macs. Any family other than
// AF_INET is formatted as IPv6.
DWORD MacTable::Resolve(MIB_IPNET_ROW2& row) {
    const std::wstring address = row.Address.si_family == AF_INET
                                     ? core::IPAddress::ConvertToIpv4String(row.Address.Ipv4.sin_addr.S_un.S_addr)
                                     : core::IPAddress::ConvertToIpv6String(row.Address.Ipv6.sin6_addr);
    auto found = macs.find(address);
    if (found == macs.end()) {
        // An address with no entry reports ERROR_BAD_NET_NAME and leaves the row unchanged.
        return ERROR_BAD_NET_NAME;
    }
    row.PhysicalAddressLength = static_cast<ULONG>(found->second.size());
    std::copy(found->second.begin(), found->second.end(), row.PhysicalAddress);
    return NO_ERROR;
}

namespace {

// A WLAN session that answers from its own copy of the SSID map. Registering for notifications,
// connecting and disconnecting all report ERROR_NOT_SUPPORTED.
class WlanSessionFake : public core::WlanSession {
public:
    explicit WlanSessionFake(const std::map<std::wstring, std::string>& ssids) : ssids_(ssids) {}
    // Appends to the caller's vector without clearing it, one entry per map key in key order. An
    // interface counts as connected when its SSID is non-empty.
    DWORD EnumInterfaces(std::vector<InterfaceInfo>& interfaces) override {
        for (const auto& [id, ssid] : ssids_) {
            interfaces.push_back({Guid::Parse(id), !ssid.empty()});
        }
        return ERROR_SUCCESS;
    }
    DWORD QueryCurrentSsid(const GUID& guid, std::string& ssid) override {
        // The key is rebuilt with Guid::ToString, so map keys must be written in that form, as
        // NetworkPc::Id produces them. An unknown GUID throws std::out_of_range from at().
        ssid = ssids_.at(Guid(guid).ToString());
        return ERROR_SUCCESS;
    }
    DWORD RegisterNotification(DWORD, WLAN_NOTIFICATION_CALLBACK, void*) override { return ERROR_NOT_SUPPORTED; }
    DWORD Connect(const GUID&, const std::wstring&) override { return ERROR_NOT_SUPPORTED; }
    DWORD Disconnect(const GUID&) override { return ERROR_NOT_SUPPORTED; }

private:
    std::map<std::wstring, std::string> ssids_;
};

// One object answers as the interface manager, the interface and its
// connection; it lives as long as the call that asked for it.
class MbnAnswer final : public IMbnInterfaceManager, public IMbnInterface, public IMbnConnection {
public:
    // The reference count starts at 1, and that reference belongs to whoever created the object.
    explicit MbnAnswer(const std::map<std::wstring, std::wstring>& profiles) : profiles_(profiles) {}

    // No interface is handed out through QueryInterface; callers reach the other roles only
    // through GetInterface and GetConnection.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // A known ID remembers its profile name and returns this object with one more reference. An
    // unknown ID gives E_INVALIDARG and leaves *result unset.
    HRESULT STDMETHODCALLTYPE GetInterface(LPCWSTR id, IMbnInterface** result) override {
        auto found = profiles_.find(id);
        if (found == profiles_.end()) {
            return E_INVALIDARG;
        }
        profile_ = found->second;
        AddRef();
        *result = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInterfaces(SAFEARRAY**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInterfaceCapability(MBN_INTERFACE_CAPS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSubscriberInformation(IMbnSubscriberInformation**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetReadyState(MBN_READY_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InEmergencyMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHomeProvider(MBN_PROVIDER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreferredProviders(SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPreferredProviders(SAFEARRAY*, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVisibleProviders(ULONG*, SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ScanNetwork(ULONG*) override { return E_NOTIMPL; }
    // Returns the same object without checking that GetInterface ran first. The connection
    // therefore reports whatever profile the last successful GetInterface stored, or an empty one.
    HRESULT STDMETHODCALLTYPE GetConnection(IMbnConnection** connection) override {
        AddRef();
        *connection = this;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_ConnectionID(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Connect(MBN_CONNECTION_MODE, LPCWSTR, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect(ULONG*) override { return E_NOTIMPL; }
    // An empty profile name reports DEACTIVATED, any other reports ACTIVATED. The BSTR is
    // allocated here and, by COM convention, belongs to the caller.
    HRESULT STDMETHODCALLTYPE GetConnectionState(MBN_ACTIVATION_STATE* state, BSTR* profileName) override {
        *state = profile_.empty() ? MBN_ACTIVATION_STATE_DEACTIVATED : MBN_ACTIVATION_STATE_ACTIVATED;
        *profileName = ::SysAllocString(profile_.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVoiceCallState(MBN_VOICE_CALL_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetActivationNetworkError(ULONG*) override { return E_NOTIMPL; }

private:
    std::map<std::wstring, std::wstring> profiles_;
    std::wstring profile_;
    std::atomic<ULONG> references_{1};
};

}  // namespace

// A failing openResult is returned as is, and session stays untouched. On success the session gets
// a copy of ssids taken at this moment.
DWORD FakeWlan::OpenSession(std::unique_ptr<core::WlanSession>& session) {
    if (openResult != ERROR_SUCCESS) {
        return openResult;
    }
    session = std::make_unique<WlanSessionFake>(ssids);
    return ERROR_SUCCESS;
}

// The requested interface ID is ignored; only the CLSID is checked.
HRESULT FakeMbnService::CreateInstance(REFCLSID clsid, REFIID, void** object) {
    *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_MbnInterfaceManager)) {
        return REGDB_E_CLASSNOTREG;
    }
    *object = static_cast<IMbnInterfaceManager*>(new MbnAnswer(profiles));
    return S_OK;
}

// services refers to scenario.services; scenario is declared before the other members, so it is
// constructed before the fakes are assigned into it.
NetworkPc::NetworkPc() : services(scenario.services) {
    // Called before any other setup so the configuration root is in place before anything can
    // write the error log.
    ConfigRoot();
    // The scenario's tables are replaced by the RoutingTables object, so the adapters added below
    // and the routing rows a test adds live in one object.
    scenario.tables = tables;
    services.tables = tables;
    services.neighbors = neighbors;
    services.wlan = wlan;
    services.radio = std::make_shared<NoRadio>();
    services.mbn = mbn;
    const struct {
        unsigned long number;
        const wchar_t* alias;
        NET_IFINDEX index;
        NDIS_PHYSICAL_MEDIUM medium;
    } adapters[] = {{kEthernet, L"Ethernet", 12, NdisPhysicalMedium802_3},
                    {kWiFi, L"Wi-Fi", 13, NdisPhysicalMediumNative802_11},
                    {kCellular, L"Cellular", 14, NdisPhysicalMediumWirelessWan},
                    {kSpare, L"Spare", 15, NdisPhysicalMedium802_3}};
    // Each adapter gets a fixed interface index from 12 to 15 and its physical medium. kAbsent is
    // never added, so Id(kAbsent) names a GUID with no adapter.
    for (const auto& adapter : adapters) {
        scenario.AddAdapter(adapter.number, adapter.alias, adapter.index).physical = adapter.medium;
    }
    // Binding runs only after all four adapters have been added, and it takes each adapter from
    // the shared tables.
    for (const FakeAdapter& adapter : tables->adapters) {
        scenario.Bind(adapter);
    }
}

// Gives the GUID text for one of the numbers above, in the same form that WlanSessionFake looks
// up. Use it to build keys for ssids and profiles.
std::wstring NetworkPc::Id(unsigned long number) { return Guid(MakeGuid(number)).ToString(); }

}  // namespace velostra::test
