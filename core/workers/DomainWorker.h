#pragma once

#include <memory>
#include <string>

#include "core/workers/DomainPlatform.h"
#include "core/workers/Worker.h"

namespace velostra::core {

// The domain item: the computer's NetBIOS and DNS names and the workgroup or
// domain it belongs to. Every change takes effect after a restart, so
// applying tells whether anything changed.
class DomainWorker : public Worker {
public:
    // Works on the real system.
    DomainWorker();
    explicit DomainWorker(std::shared_ptr<DomainPlatform> platform);

    bool RequireAdministrator() const override { return true; }

    // Fills the names and the membership; the join account stays as it is.
    void OnGetSystemConfiguration();
    // True when a name was set or the membership changed (a restart is due).
    bool OnSetSystemConfiguration();

    std::wstring GetNetBiosName() const { return netBiosName; }
    std::wstring GetDnsDomainName() const { return dnsDomainName; }
    std::wstring GetDnsHostName() const { return dnsHostName; }
    std::wstring GetDomainName() const { return domainName; }
    // "WORKGROUP", "DOMAIN", or empty when the system reports neither.
    std::wstring GetType() const { return type; }
    std::wstring GetUserAccount() const { return userName; }
    std::wstring GetUserPassword() const { return userPassword; }

    void SetNetBiosName(const std::wstring& value) { netBiosName = value; }
    void SetDnsDomainName(const std::wstring& value) { dnsDomainName = value; }
    void SetDnsHostName(const std::wstring& value) { dnsHostName = value; }
    void SetDomainName(const std::wstring& value) { domainName = value; }
    void SetType(const std::wstring& value) { type = value; }
    void SetUserAccount(const std::wstring& value) { userName = value; }
    void SetUserPassword(const std::wstring& value) { userPassword = value; }

private:
    struct SystemState {
        std::wstring domainName;
        std::wstring type;
        std::wstring netBiosName;
        std::wstring dnsHostName;
        std::wstring dnsDomainName;
    };

    SystemState ReadSystemState(const wchar_t* where, const wchar_t* dnsDomainOperation) const;
    void SetComputerName(COMPUTER_NAME_FORMAT kind, const std::wstring& name, const wchar_t* operation);
    void LeaveDomain(const std::wstring& currentDomain);
    void JoinDomain();
    void JoinWorkgroup();

    std::shared_ptr<DomainPlatform> platform;

    std::wstring netBiosName;
    std::wstring dnsDomainName;
    std::wstring dnsHostName;
    std::wstring domainName = L"WORKGROUP";
    std::wstring type = L"WORKGROUP";
    std::wstring userName;
    std::wstring userPassword;
};

}  // namespace velostra::core
