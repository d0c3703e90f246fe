#pragma once
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "core/network/MbnObjectFactory.h"
#include "foundation/UniqueHandle.h"

namespace velostra::core {

// One mobile-broadband connect attempt, shared by the waiting caller, the
// connect thread and the completion sink. The service may answer long after
// the caller has given up; whoever holds the request last frees it, so a late
// answer never reaches freed memory or a closed event.
class MbnConnectRequest {
public:
    MbnConnectRequest(const GUID& interfaceGuid, const std::wstring& profile,
                      std::shared_ptr<MbnObjectFactory> factory);
    MbnConnectRequest(const MbnConnectRequest&) = delete;
    MbnConnectRequest& operator=(const MbnConnectRequest&) = delete;

    const GUID& GetInterfaceGuid() const { return interfaceGuid_; }
    const std::wstring& GetProfile() const { return profile_; }
    MbnObjectFactory& GetFactory() const { return *factory_; }

    // Stores the answer and wakes the caller. Only the first answer counts;
    // one that comes after the caller gave up is dropped.
    void Complete(HRESULT result);
    // True when answered within the time.
    bool Wait(DWORD milliseconds) const;
    // Ends the caller's interest and gives the answer, E_FAIL when none came.
    HRESULT Finish();

private:
    GUID interfaceGuid_;
    std::wstring profile_;
    std::shared_ptr<MbnObjectFactory> factory_;
    UniqueKernelHandle event_;
    mutable std::mutex lock_;
    HRESULT result_ = E_FAIL;
    bool finished_ = false;
};

}  // namespace velostra::core
