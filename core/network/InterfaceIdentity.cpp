/*
 * Builds an adapter's identity from its alias and GUID, looking up the interface index from the
 * GUID when the caller gives none. It also derives the registry paths of the adapter's own NetBT,
 * Tcpip and Tcpip6 keys, which sit below the protocol parameter keys defined here.
 */
#include "core/network/InterfaceIdentity.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include "foundation/StringUtil.h"

namespace velostra::core {

const wchar_t kNetBTParametersKeyPath[] = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\NetBT\\Parameters";
const wchar_t kTcpipParametersKeyPath[] = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
const wchar_t kTcpip6ParametersKeyPath[] =
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip6\\Parameters";
const wchar_t kTcpipLinkageKeyPath[] = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Linkage";
const wchar_t kTcpip6LinkageKeyPath[] = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip6\\Linkage";

namespace {

// Goes from GUID to LUID to index. If either conversion fails it returns -1, the same value the
// header uses for "no index".
int SystemIndexOf(const GUID& id) {
    NET_LUID luid{};
    NET_IFINDEX index = 0;
    if (::ConvertInterfaceGuidToLuid(&id, &luid) != NO_ERROR ||
        ::ConvertInterfaceLuidToIndex(&luid, &index) != NO_ERROR) {
        return -1;
    }
    return static_cast<int>(index);
}

}  // namespace

// Delegates to the three-argument constructor, so an unknown interface still gets built, with
// index -1.
InterfaceIdentity::InterfaceIdentity(const std::wstring& name, const Guid& id)
    : InterfaceIdentity(name, id, SystemIndexOf(id)) {}

InterfaceIdentity::InterfaceIdentity(const std::wstring& name, const Guid& id, int index)
    : name_(name), id_(id), index_(index) {}

std::wstring InterfaceIdentity::GetNetBTKeyPath() const {
    // NetBT names each adapter key "Tcpip_" followed by the braced GUID text, while the Tcpip and
    // Tcpip6 paths below use the bare GUID text.
    return FormatPrintf(L"%s\\Interfaces\\Tcpip_%s", kNetBTParametersKeyPath, GetId().c_str());
}

std::wstring InterfaceIdentity::GetTcpipKeyPath() const {
    return FormatPrintf(L"%s\\interfaces\\%s", kTcpipParametersKeyPath, GetId().c_str());
}

std::wstring InterfaceIdentity::GetTcpip6KeyPath() const {
    return FormatPrintf(L"%s\\interfaces\\%s", kTcpip6ParametersKeyPath, GetId().c_str());
}

}  // namespace velostra::core
