/*
 * Supplies the real platform behind TimeZoneSystem: Read passes straight to
 * GetDynamicTimeZoneInformation, Write finds SetDynamicTimeZoneInformation in kernel32 by name at
 * each call, and System hands out one shared instance.
 */
#include "plugins/Tanglemoor.Timezone/TimeZoneSystem.h"

namespace {

class PlatformTimeZone final : public TimeZoneSystem {
public:
    DWORD Read(DYNAMIC_TIME_ZONE_INFORMATION& zone) override { return GetDynamicTimeZoneInformation(&zone); }

    bool Write(const DYNAMIC_TIME_ZONE_INFORMATION& zone) override {
        using SetFunction = BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*);
        // The setter is looked up on every Write, not cached; a missing module or export ends in
        // the same refusal.
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        const auto set = kernel != nullptr ? reinterpret_cast<SetFunction>(reinterpret_cast<void*>(
                                                 GetProcAddress(kernel, "SetDynamicTimeZoneInformation")))
                                           : nullptr;
        if (set == nullptr) {
            // Sets the last error so callers that read it after a false answer get a reason, as
            // they would from a refused set.
            SetLastError(ERROR_PROC_NOT_FOUND);
            return false;
        }
        return set(&zone) != FALSE;
    }
};

}  // namespace

TimeZoneSystem& TimeZoneSystem::System() {
    // A function-local static, built on the first call and shared by every later caller until the
    // process ends.
    static PlatformTimeZone platform;
    return platform;
}
