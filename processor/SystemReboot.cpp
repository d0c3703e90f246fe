/*
 * Provides the process-wide SystemReboot that restarts Windows. It enables the shutdown privilege
 * on the process token, then requests a restart with no message and no delay, without
 * force-closing applications.
 */
#include "processor/SystemReboot.h"

#include <windows.h>

#include "foundation/UniqueHandle.h"

namespace velostra::ui::processor {

namespace {

class WindowsReboot : public SystemReboot {
public:
    bool Reboot() override {
        UniqueKernelHandle token;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) {
            return false;
        }
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // AdjustTokenPrivileges can succeed without granting the privilege and then report
        // ERROR_NOT_ALL_ASSIGNED, so the GetLastError check turns that case into failure.
        if (!::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid) ||
            !::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) ||
            ::GetLastError() != ERROR_SUCCESS) {
            return false;
        }
        return ::InitiateSystemShutdownW(nullptr, nullptr, 0, FALSE, TRUE) != FALSE;
    }
};

}  // namespace

SystemReboot& SystemReboot::System() {
    static WindowsReboot reboot;
    return reboot;
}

}  // namespace velostra::ui::processor
