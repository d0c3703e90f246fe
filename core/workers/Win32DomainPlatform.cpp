/*
 * Implements DomainPlatform with direct system calls. Join information and computer names use
 * linked functions. Joining and leaving use netapi32 exports found at call time by CallNetApi.
 * Every method returns a Win32 or NET_API_STATUS code and none of them throws. Out parameters are
 * written only on success. The buffer from NetGetJoinInformation is freed by NetApiBufferFree
 * through UniqueHandle.
 */
#include "core/workers/Win32DomainPlatform.h"

#include <lm.h>

#include <vector>

#include "foundation/UniqueHandle.h"

namespace velostra::core {

namespace {

using NetJoinDomainFunction = NET_API_STATUS(WINAPI*)(LPCWSTR server, LPCWSTR domain, LPCWSTR accountOU,
                                                      LPCWSTR account, LPCWSTR password, DWORD options);
using NetUnjoinDomainFunction = NET_API_STATUS(WINAPI*)(LPCWSTR server, LPCWSTR account, LPCWSTR password,
                                                        DWORD options);

struct NetApiBufferTraits {
    using pointer = LPWSTR;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer p) noexcept { ::NetApiBufferFree(p); }
};

// Calls an export of netapi32 by name; a missing library or export is an
// ordinary failure answer.
template <typename Function, typename... Args>
DWORD CallNetApi(const char* name, Args... args) {
    // The library is loaded only from the system directory and released when library leaves scope,
    // after the call has returned.
    UniqueModule library(::LoadLibraryExW(L"netapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!library) {
        return ::GetLastError();
    }
    auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library.get(), name)));
    if (function == nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    // The arguments are forwarded by value as given, so their types must match Function's
    // parameters; that is why callers cast each null.
    return function(args...);
}

}  // namespace

DWORD Win32DomainPlatform::GetJoinInformation(std::wstring& name, DWORD& joinStatus) {
    UniqueHandle<NetApiBufferTraits> buffer;
    NETSETUP_JOIN_STATUS status = NetSetupUnknownStatus;
    const NET_API_STATUS result = ::NetGetJoinInformation(nullptr, buffer.put(), &status);
    if (result != NERR_Success) {
        return result;
    }
    // A null name buffer on success is stored as the empty name.
    name = buffer ? buffer.get() : L"";
    joinStatus = static_cast<DWORD>(status);
    return NERR_Success;
}

DWORD Win32DomainPlatform::GetComputerName(COMPUTER_NAME_FORMAT kind, std::wstring& name) {
    DWORD size = 0;
    ::GetComputerNameExW(kind, nullptr, &size);
    for (;;) {
        std::vector<wchar_t> buffer(size + 1);
        DWORD length = static_cast<DWORD>(buffer.size());
        if (::GetComputerNameExW(kind, buffer.data(), &length)) {
            // On success, length counts the characters without the terminator.
            name.assign(buffer.data(), length);
            return ERROR_SUCCESS;
        }
        const DWORD error = ::GetLastError();
        // Only a longer requested length retries. For example, if the name grows from 16 to 20
        // between calls, size becomes 20 and the next buffer has 21 characters.
        if (error != ERROR_MORE_DATA || length <= size) {
            return error;
        }
        size = length;
    }
}

DWORD Win32DomainPlatform::SetComputerName(COMPUTER_NAME_FORMAT kind, const std::wstring& name) {
    return ::SetComputerNameExW(kind, name.c_str()) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD Win32DomainPlatform::UnjoinDomain() {
    // Null server, account and password with no options make the local computer leave its domain
    // under the caller's own credentials.
    return CallNetApi<NetUnjoinDomainFunction>("NetUnjoinDomain", static_cast<LPCWSTR>(nullptr),
                                               static_cast<LPCWSTR>(nullptr), static_cast<LPCWSTR>(nullptr),
                                               DWORD{0});
}

DWORD Win32DomainPlatform::JoinDomain(const std::wstring& domain, const wchar_t* account, const wchar_t* password,
                                      DWORD options) {
    // A null server means this computer, and a null account OU leaves the computer account's
    // location to the system.
    return CallNetApi<NetJoinDomainFunction>("NetJoinDomain", static_cast<LPCWSTR>(nullptr), domain.c_str(),
                                             static_cast<LPCWSTR>(nullptr), account, password, options);
}

}  // namespace velostra::core
