#pragma once
#include <windows.h>
#include <shobjidl.h>

#include <string>

namespace velostra::core {

// The application's jump list as the shell keeps it: the one place where
// putting a configuration's link changes the machine without a file of ours.
class JumpList {
public:
    virtual ~JumpList() = default;

    // Lists the link under the application user-model ID.
    virtual HRESULT Add(IShellLinkW* link, const std::wstring& appId) = 0;

    // The shell's recent-documents list.
    static JumpList& System();
};

}  // namespace velostra::core
