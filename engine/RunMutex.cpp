#include "engine/RunMutex.h"

#include <sddl.h>

#include <map>
#include <mutex>

#include "foundation/UniqueHandle.h"

namespace velostra::ui {

namespace {

// SYSTEM and administrators: all rights; authenticated users: wait on it
// (SYNCHRONIZE) and release it (MUTEX_MODIFY_STATE).
const wchar_t kRunMutexSecurity[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;AU)";

std::mutex g_lock;
std::map<std::wstring, UniqueKernelHandle> g_handles;

HANDLE CreateWithSecurity(const std::wstring& name) {
    UniqueLocalMemory descriptor;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kRunMutexSecurity, SDDL_REVISION_1, &raw, nullptr)) {
        return nullptr;
    }
    descriptor.reset(raw);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), raw, FALSE};
    // Opening an existing mutex asks for these rights only, which every user
    // holds; CreateMutexW would ask for all of them.
    return ::CreateMutexExW(&attributes, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
}

}  // namespace

HANDLE RunMutex::Open(const std::wstring& name) {
    std::lock_guard<std::mutex> guard(g_lock);
    UniqueKernelHandle& handle = g_handles[name];
    if (!handle) {
        handle.reset(CreateWithSecurity(name));
        if (!handle) {
            const DWORD error = ::GetLastError();
            g_handles.erase(name);
            ::SetLastError(error);
            return nullptr;
        }
    }
    return handle.get();
}

}  // namespace velostra::ui
