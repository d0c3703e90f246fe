#pragma once

#include "core/workers/DomainPlatform.h"

namespace velostra::core {

// The real system calls. Joining and leaving are looked up in netapi32 when
// used, so a system that lacks them answers ERROR_PROC_NOT_FOUND instead of
// failing to load the program.
class Win32DomainPlatform : public DomainPlatform {
public:
    DWORD GetJoinInformation(std::wstring& name, DWORD& joinStatus) override;
    DWORD GetComputerName(COMPUTER_NAME_FORMAT kind, std::wstring& name) override;
    DWORD SetComputerName(COMPUTER_NAME_FORMAT kind, const std::wstring& name) override;
    DWORD UnjoinDomain() override;
    DWORD JoinDomain(const std::wstring& domain, const wchar_t* account, const wchar_t* password,
                     DWORD options) override;
};

}  // namespace velostra::core
