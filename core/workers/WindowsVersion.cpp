/*
 * Asks VerifyVersionInfoW whether the running Windows meets a minimum major, minor and service
 * pack version.
 */
#include "core/workers/WindowsVersion.h"

namespace velostra::core {

bool IsWindowsVersionOrGreater(WORD major, WORD minor, WORD servicePackMajor) {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    wanted.wServicePackMajor = servicePackMajor;
    const DWORD fields = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR;
    DWORDLONG condition = 0;
    // All three fields use greater-or-equal and are checked as one ordered version, so a
    // requirement of 10.0 with service pack 0 is met by 10.0 and by any later major version.
    condition = ::VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
    condition = ::VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
    condition = ::VerSetConditionMask(condition, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return ::VerifyVersionInfoW(&wanted, fields, condition) != FALSE;
}

}  // namespace velostra::core
