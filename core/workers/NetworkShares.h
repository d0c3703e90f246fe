#pragma once
#include <windows.h>
#include <lm.h>

#include <string>
#include <vector>

namespace velostra::core {

// The share calls of netapi32 on the local computer behind the shared-folders
// item, so creating and removing shares can be recorded instead of done. Each
// call answers the NET_API_STATUS (0 on success) unchanged.
class NetworkShares {
public:
    // One share as NetShareEnum reports it at level 502.
    struct Entry {
        DWORD type = 0;
        std::wstring name;
        std::wstring remark;
        DWORD maxUses = 0;
        std::wstring path;
    };

    virtual ~NetworkShares() = default;

    // Every share of this computer, whatever its type.
    virtual DWORD Enumerate(std::vector<Entry>& shares) = 0;
    // NetShareAdd at level 502.
    virtual DWORD Add(SHARE_INFO_502& share) = 0;
    // NetShareDel.
    virtual DWORD Delete(const std::wstring& name) = 0;

    // The real netapi32.
    static NetworkShares& System();
};

}  // namespace velostra::core
