#pragma once
#include <windows.h>
#include <winnetwk.h>

namespace velostra::core {

// The WNet calls behind the network-drives item, so mapping and unmapping
// drives can be recorded instead of done. Each call answers the WNet result
// (0 on success) unchanged.
class NetworkConnections {
public:
    virtual ~NetworkConnections() = default;

    virtual DWORD OpenEnum(DWORD scope, DWORD type, DWORD usage, HANDLE* enumeration) = 0;
    // WNetEnumResourceW: count in/out, bufferSize in/out (bytes).
    virtual DWORD EnumResource(HANDLE enumeration, DWORD* count, void* buffer, DWORD* bufferSize) = 0;
    virtual DWORD CloseEnum(HANDLE enumeration) = 0;
    // WNetGetUserW: length in/out (characters).
    virtual DWORD GetUser(const wchar_t* localName, wchar_t* userName, DWORD* length) = 0;
    // WNetAddConnection2W.
    virtual DWORD AddConnection(NETRESOURCEW* resource, const wchar_t* password, const wchar_t* userName,
                                DWORD flags) = 0;
    // WNetCancelConnection2W.
    virtual DWORD CancelConnection(const wchar_t* name, DWORD flags, BOOL force) = 0;

    // The real WNet of mpr.dll.
    static NetworkConnections& System();
};

}  // namespace velostra::core
