#include "platform/process/ThreadUserProcess.h"

#include <userenv.h>

#include "foundation/UniqueHandle.h"

namespace velostra::platform {

namespace {

struct EnvironmentBlockTraits {
    using pointer = void*;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer block) noexcept { ::DestroyEnvironmentBlock(block); }
};

// The process token on this thread while the process is created: creating
// one for another user needs the process's privileges, which the
// impersonated user lacks. The impersonation is back when the scope ends.
class ProcessTokenScope {
public:
    explicit ProcessTokenScope(HANDLE impersonation) noexcept
        : impersonation_(impersonation), reverted_(::SetThreadToken(nullptr, nullptr) != FALSE) {}
    ~ProcessTokenScope() {
        if (reverted_) {
            const DWORD error = ::GetLastError();
            ::SetThreadToken(nullptr, impersonation_);
            ::SetLastError(error);
        }
    }
    ProcessTokenScope(const ProcessTokenScope&) = delete;
    ProcessTokenScope& operator=(const ProcessTokenScope&) = delete;

    bool Reverted() const noexcept { return reverted_; }

private:
    HANDLE impersonation_;
    bool reverted_;
};

}  // namespace

BOOL CreateProcessAsThreadUser(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles, DWORD flags,
                               void* environment, const wchar_t* directory, STARTUPINFOW* startup,
                               PROCESS_INFORMATION* process) noexcept {
    UniqueKernelHandle impersonation;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE, TRUE,
                           impersonation.put())) {
        if (::GetLastError() != ERROR_NO_TOKEN) {
            return FALSE;
        }
        return ::CreateProcessW(application, commandLine, nullptr, nullptr, inheritHandles, flags, environment,
                                directory, startup, process);
    }

    UniqueKernelHandle primary;
    if (!::DuplicateTokenEx(impersonation.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary,
                            primary.put())) {
        return FALSE;
    }
    // The user's own environment (profile folders, TEMP); without one the
    // process still starts, with ours.
    UniqueHandle<EnvironmentBlockTraits> userEnvironment;
    if (environment == nullptr) {
        void* block = nullptr;
        if (::CreateEnvironmentBlock(&block, primary.get(), FALSE)) {
            userEnvironment.reset(block);
            environment = block;
            flags |= CREATE_UNICODE_ENVIRONMENT;
        }
    }
    STARTUPINFOW withDesktop = *startup;
    wchar_t desktop[] = L"winsta0\\default";
    if (withDesktop.lpDesktop == nullptr) {
        withDesktop.lpDesktop = desktop;
    }

    ProcessTokenScope scope(impersonation.get());
    if (!scope.Reverted()) {
        return FALSE;
    }
    BOOL started = ::CreateProcessAsUserW(primary.get(), application, commandLine, nullptr, nullptr, inheritHandles,
                                          flags, environment, directory, &withDesktop, process);
    if (!started && ::GetLastError() == ERROR_PRIVILEGE_NOT_HELD) {
        // An elevated administrator may not assign a foreign primary token
        // but may have the secondary logon service start the process with it.
        started = ::CreateProcessWithTokenW(primary.get(), 0, application, commandLine, flags, environment, directory,
                                            &withDesktop, process);
    }
    return started;
}

}  // namespace velostra::platform
