/*
 * Provides the process-wide resolver, which looks up ResolveIpNetEntry2 in iphlpapi.dll on each
 * call and hands it the caller's row.
 */
#include "core/network/NeighborResolver.h"

namespace velostra::core {

namespace {

class SystemNeighborResolver : public NeighborResolver {
public:
    DWORD Resolve(MIB_IPNET_ROW2& row) override;
};

}  // namespace

std::shared_ptr<NeighborResolver> NeighborResolver::System() {
    static std::shared_ptr<NeighborResolver> system = std::make_shared<SystemNeighborResolver>();
    return system;
}

DWORD SystemNeighborResolver::Resolve(MIB_IPNET_ROW2& row) {
    using ResolveFunction = DWORD(WINAPI*)(MIB_IPNET_ROW2*, const SOCKADDR_INET*);
    // Reuses the module if it is already loaded; it is loaded only when it is not.
    HMODULE iphlpapi = ::GetModuleHandleW(L"iphlpapi.dll");
    if (iphlpapi == nullptr) {
        iphlpapi = ::LoadLibraryW(L"iphlpapi.dll");  // kept: the process links it anyway
    }
    if (iphlpapi == nullptr) {
        // Each lookup failure returns the Win32 error from that call, so callers see a result
        // code.
        return ::GetLastError();
    }
    auto resolve = reinterpret_cast<ResolveFunction>(
        reinterpret_cast<void*>(::GetProcAddress(iphlpapi, "ResolveIpNetEntry2")));
    if (resolve == nullptr) {
        return ::GetLastError();
    }
    // A null source address leaves the choice of source address to the system.
    return resolve(&row, nullptr);
}

}  // namespace velostra::core
