#include "core/config/JumpList.h"

#include <shlobj.h>

namespace velostra::core {

namespace {

class ShellJumpList : public JumpList {
public:
    HRESULT Add(IShellLinkW* link, const std::wstring& appId) override {
        SHARDAPPIDINFOLINK info = {};
        info.psl = link;
        info.pszAppID = appId.c_str();
        // The shell reports nothing back; a system without jump lists simply
        // ignores the entry.
        ::SHAddToRecentDocs(SHARD_APPIDINFOLINK, &info);
        return S_OK;
    }
};

}  // namespace

JumpList& JumpList::System() {
    static ShellJumpList list;
    return list;
}

}  // namespace velostra::core
