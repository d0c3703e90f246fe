#pragma once
#include <windows.h>

// The system's dynamic time zone, read and set; tests hand in a recorder.
class TimeZoneSystem {
public:
    virtual ~TimeZoneSystem() = default;

    // GetDynamicTimeZoneInformation's answer: TIME_ZONE_ID_INVALID when the
    // zone cannot be read.
    virtual DWORD Read(DYNAMIC_TIME_ZONE_INFORMATION& zone) = 0;
    // False, with the thread's last error, when the zone was not set.
    virtual bool Write(const DYNAMIC_TIME_ZONE_INFORMATION& zone) = 0;

    // The platform. The setter is looked up by name when first used, so a
    // system without it refuses the call instead of failing the load.
    static TimeZoneSystem& System();
};
