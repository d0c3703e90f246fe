/*
 * Supplies the real mpr.dll WNet calls behind NetworkConnections. Each call is forwarded with its
 * arguments and result unchanged, so code written against the interface behaves the same here as
 * it would calling WNet directly. System hands out one function-local static, built on first use
 * and shared by every caller.
 */
#include "core/workers/NetworkConnections.h"

namespace velostra::core {
namespace {

class WNetConnections final : public NetworkConnections {
public:
    DWORD OpenEnum(DWORD scope, DWORD type, DWORD usage, HANDLE* enumeration) override {
        // The NETRESOURCE argument is always null, so the enumeration starts at the top of the
        // chosen scope.
        return ::WNetOpenEnumW(scope, type, usage, nullptr, enumeration);
    }
    DWORD EnumResource(HANDLE enumeration, DWORD* count, void* buffer, DWORD* bufferSize) override {
        return ::WNetEnumResourceW(enumeration, count, buffer, bufferSize);
    }
    DWORD CloseEnum(HANDLE enumeration) override { return ::WNetCloseEnum(enumeration); }
    DWORD GetUser(const wchar_t* localName, wchar_t* userName, DWORD* length) override {
        return ::WNetGetUserW(localName, userName, length);
    }
    DWORD AddConnection(NETRESOURCEW* resource, const wchar_t* password, const wchar_t* userName,
                        DWORD flags) override {
        return ::WNetAddConnection2W(resource, password, userName, flags);
    }
    DWORD CancelConnection(const wchar_t* name, DWORD flags, BOOL force) override {
        return ::WNetCancelConnection2W(name, flags, force);
    }
};

}  // namespace

NetworkConnections& NetworkConnections::System() {
    static WNetConnections connections;
    return connections;
}

}  // namespace velostra::core
