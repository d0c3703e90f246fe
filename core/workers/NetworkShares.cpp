/*
 * Implements NetworkShares over netapi32 on the local computer. NetworkShares::System hands out
 * one function-local static NetApiShares. Its Enumerate copies each level-502 record into an owned
 * Entry. Add and Delete pass their arguments straight to NetShareAdd and NetShareDel and return
 * the status unchanged. Each buffer NetShareEnum allocates is owned by UniqueNetApiBuffer and
 * freed by NetApiBufferFree at the end of its loop pass, after its strings have been copied.
 */
#include "core/workers/NetworkShares.h"

#include "foundation/UniqueHandle.h"

namespace velostra::core {
namespace {

struct NetApiBufferTraits {
    using pointer = LPBYTE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer buffer) noexcept { ::NetApiBufferFree(buffer); }
};
using UniqueNetApiBuffer = UniqueHandle<NetApiBufferTraits>;

// Building a std::wstring from a null pointer is undefined, so a null field from the API becomes
// the empty string.
std::wstring TextOf(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

class NetApiShares final : public NetworkShares {
public:
    DWORD Enumerate(std::vector<Entry>& shares) override {
        shares.clear();
        // With no length limit one call normally answers everything; a server
        // that still says ERROR_MORE_DATA is asked again from where it stopped.
        DWORD resume = 0;
        for (;;) {
            UniqueNetApiBuffer buffer;
            DWORD read = 0;
            DWORD total = 0;
            const NET_API_STATUS status =
                ::NetShareEnum(nullptr, 502, buffer.put(), MAX_PREFERRED_LENGTH, &read, &total, &resume);
            if (status != NERR_Success && status != ERROR_MORE_DATA) {
                return status;
            }
            const auto* infos = reinterpret_cast<const SHARE_INFO_502*>(buffer.get());
            // The infos check covers a successful call that hands back no buffer; read bounds the
            // records in this buffer, while total is the count over all calls.
            for (DWORD i = 0; infos && i < read; ++i) {
                shares.push_back(Entry{infos[i].shi502_type, TextOf(infos[i].shi502_netname),
                                       TextOf(infos[i].shi502_remark), infos[i].shi502_max_uses,
                                       TextOf(infos[i].shi502_path)});
            }
            if (status == NERR_Success) {
                return NERR_Success;
            }
            if (read == 0) {
                return status;  // no progress: report it rather than loop or drop shares
            }
        }
    }

    DWORD Add(SHARE_INFO_502& share) override {
        return ::NetShareAdd(nullptr, 502, reinterpret_cast<LPBYTE>(&share), nullptr);
    }

    DWORD Delete(const std::wstring& name) override {
        return ::NetShareDel(nullptr, const_cast<wchar_t*>(name.c_str()), 0);
    }
};

}  // namespace

NetworkShares& NetworkShares::System() {
    // Built on first use and shared by every caller; it keeps no state between calls.
    static NetApiShares shares;
    return shares;
}

}  // namespace velostra::core
