#pragma once
#include <windows.h>

#include <string>

// The system's power schemes; tests hand in a recorder.
class PowerSchemes {
public:
    virtual ~PowerSchemes() = default;

    // Each answers the platform's error code, 0 on success.
    virtual DWORD GetActive(GUID& scheme) = 0;
    virtual DWORD SetActive(const GUID& scheme) = 0;
    virtual DWORD ReadFriendlyName(const GUID& scheme, std::wstring& name) = 0;

    static PowerSchemes& System();
};
