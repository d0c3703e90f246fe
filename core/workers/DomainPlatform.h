#pragma once

#include <windows.h>

#include <string>

namespace velostra::core {

// What the domain item asks of the system about the computer's names and
// membership. Joining, leaving and renaming change the machine (and some of
// these calls end the process under Wine), so the item reaches them only
// through this interface; tests put a recorder in its place.
class DomainPlatform {
public:
    virtual ~DomainPlatform() = default;

    // NetGetJoinInformation for the local computer: 0 and the name and join
    // status, or the failure status.
    virtual DWORD GetJoinInformation(std::wstring& name, DWORD& joinStatus) = 0;
    // GetComputerNameExW / SetComputerNameExW: ERROR_SUCCESS or the last error.
    virtual DWORD GetComputerName(COMPUTER_NAME_FORMAT kind, std::wstring& name) = 0;
    virtual DWORD SetComputerName(COMPUTER_NAME_FORMAT kind, const std::wstring& name) = 0;
    // NetUnjoinDomain without server, account or password, options 0.
    virtual DWORD UnjoinDomain() = 0;
    // NetJoinDomain without server or organisational unit; account and
    // password are null for none.
    virtual DWORD JoinDomain(const std::wstring& domain, const wchar_t* account, const wchar_t* password,
                             DWORD options) = 0;
};

}  // namespace velostra::core
