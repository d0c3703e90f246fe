/*
 * Reads and changes the computer's domain or workgroup membership and its NetBIOS and DNS names,
 * all through a DomainPlatform. ReadSystemState is the single read path. OnGetSystemConfiguration
 * copies what it reads into the fields. OnSetSystemConfiguration compares that state with the
 * fields and acts only on differences: it leaves the current domain, renames, then joins the
 * wanted domain or workgroup. Access denied becomes an AccessViolationException, and every other
 * failure a RuntimeException; the first one thrown ends the sequence.
 */
#include "core/workers/DomainWorker.h"

#include <lm.h>

#include "core/workers/Win32DomainPlatform.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"

namespace velostra::core {

namespace {

const wchar_t kSetWhere[] = L"DomainWorker::OnSetSystemConfiguration";

const DWORD kAlreadyJoined = 2691;  // NERR_SetupAlreadyJoined
const DWORD kNotJoined = 2692;      // NERR_SetupNotJoined
const DWORD kNoneMapped = 1332;     // ERROR_NONE_MAPPED: no computer account yet

const DWORD kJoinDomain = 0x1;      // NETSETUP_JOIN_DOMAIN
const DWORD kCreateAccount = 0x2;   // NETSETUP_ACCT_CREATE

// Join statuses other than workgroup or domain, such as unjoined, give an empty type, which
// differs from both "WORKGROUP" and "DOMAIN" when the configuration is set.
std::wstring JoinStatusText(DWORD status) {
    switch (status) {
    case NetSetupWorkgroupName:
        return L"WORKGROUP";
    case NetSetupDomainName:
        return L"DOMAIN";
    default:
        return std::wstring();
    }
}

}  // namespace

DomainWorker::DomainWorker() : DomainWorker(std::make_shared<Win32DomainPlatform>()) {}

DomainWorker::DomainWorker(std::shared_ptr<DomainPlatform> platform) : platform(std::move(platform)) {}

DomainWorker::SystemState DomainWorker::ReadSystemState(const wchar_t* where,
                                                        const wchar_t* dnsDomainOperation) const {
    SystemState state;
    DWORD joinStatus = 0;
    const DWORD result = platform->GetJoinInformation(state.domainName, joinStatus);
    // The join information is read first; when it fails, no computer name is read at all.
    if (result != NERR_Success) {
        throw RuntimeException(where, L"NetGetJoinInformation", result);
    }
    state.type = JoinStatusText(joinStatus);

    // The three names are read in the order NetBIOS, DNS host, DNS domain. The member pointer lets
    // one loop fill each field, and the caller supplies the operation text for the DNS domain.
    const struct {
        COMPUTER_NAME_FORMAT kind;
        std::wstring SystemState::*field;
        const wchar_t* operation;
    } names[] = {
        {ComputerNamePhysicalNetBIOS, &SystemState::netBiosName, L"GetComputerNameEx[ComputerNamePhysicalNetBIOS]"},
        {ComputerNamePhysicalDnsHostname, &SystemState::dnsHostName,
         L"GetComputerNameEx[ComputerNamePhysicalDnsHostname]"},
        {ComputerNamePhysicalDnsDomain, &SystemState::dnsDomainName, dnsDomainOperation},
    };
    for (const auto& name : names) {
        const DWORD error = platform->GetComputerName(name.kind, state.*name.field);
        if (error != ERROR_SUCCESS) {
            throw RuntimeException(where, name.operation, error);
        }
    }
    return state;
}

void DomainWorker::OnGetSystemConfiguration() {
    const SystemState state = ReadSystemState(L"DomainWorker::OnGetSystemConfiguration",
                                              L"::GetComputerNameEx[ComputerNamePhysicalDnsDomain]");
    domainName = state.domainName;
    type = state.type;
    netBiosName = state.netBiosName;
    dnsHostName = state.dnsHostName;
    dnsDomainName = state.dnsDomainName;
}

bool DomainWorker::OnSetSystemConfiguration() {
    const SystemState current =
        ReadSystemState(kSetWhere, L"GetComputerNameEx[ComputerNamePhysicalDnsDomain]");
    // Domain names are compared ignoring case, and the type exactly: "corp" against "CORP" with
    // the same type is no change.
    const bool membershipDiffers = CompareNoCase(domainName, current.domainName) != 0 || type != current.type;

    // Only a current domain membership is left; a workgroup needs no unjoin before the join below.
    if (membershipDiffers && current.type == L"DOMAIN") {
        LeaveDomain(current.domainName);
    }

    bool renamed = false;
    // Host and domain DNS names are set together whenever either differs, so a changed domain with
    // the same host still writes both.
    if (CompareNoCase(dnsHostName, current.dnsHostName) != 0 ||
        CompareNoCase(dnsDomainName, current.dnsDomainName) != 0) {
        SetComputerName(ComputerNamePhysicalDnsHostname, dnsHostName,
                        L"SetComputerNameEx[ComputerNamePhysicalDnsHostname]");
        SetComputerName(ComputerNamePhysicalDnsDomain, dnsDomainName,
                        L"SetComputerNameEx[ComputerNamePhysicalDnsDomain]");
        renamed = true;
    }
    if (CompareNoCase(netBiosName, current.netBiosName) != 0) {
        SetComputerName(ComputerNamePhysicalNetBIOS, netBiosName, L"SetComputerNameEx[ComputerNamePhysicalNetBIOS]");
        renamed = true;
    }

    if (membershipDiffers) {
        if (type == L"DOMAIN") {
            JoinDomain();
        } else {
            JoinWorkgroup();
        }
        return true;
    }
    return renamed;
}

void DomainWorker::SetComputerName(COMPUTER_NAME_FORMAT kind, const std::wstring& name, const wchar_t* operation) {
    const DWORD error = platform->SetComputerName(kind, name);
    // Access denied names the refused computer name rather than the operation.
    if (error == ERROR_ACCESS_DENIED) {
        throw AccessViolationException(kSetWhere, name);
    }
    if (error != ERROR_SUCCESS) {
        throw RuntimeException(kSetWhere, operation, error);
    }
}

void DomainWorker::LeaveDomain(const std::wstring& currentDomain) {
    const DWORD result = platform->UnjoinDomain();
    // Not joined counts as success, because the computer is already out of the domain.
    if (result == NERR_Success || result == kNotJoined) {
        return;
    }
    if (result == ERROR_ACCESS_DENIED) {
        throw AccessViolationException(kSetWhere, currentDomain);
    }
    throw RuntimeException(kSetWhere, L"NetUnjoinDomain", result);
}

// Tries the DNS domain name first; a controller that knows no account for
// this computer (1332) gets a second try that creates it, and any other
// refusal a try with the NetBIOS domain name. The first join that succeeds
// ends the sequence: a further call would only be refused as "already joined"
// or worse, and must not turn the item into a failure.
void DomainWorker::JoinDomain() {
    // Without a user name, both the account and the password are passed as null, which the
    // platform reads as none.
    const wchar_t* account = userName.empty() ? nullptr : userName.c_str();
    const wchar_t* password = userName.empty() ? nullptr : userPassword.c_str();

    std::wstring name = dnsDomainName;
    DWORD options = kJoinDomain;
    DWORD answer = NERR_Success;
    // At most three calls. Trace: the DNS name with join only; on 1332 the same name again, adding
    // account creation; on any other answer the NetBIOS domain name, keeping whatever options were
    // set. If the first answer is not 1332, the second call uses the NetBIOS name with join only,
    // and a 1332 there adds account creation for the third.
    for (int call = 0; call < 3; ++call) {
        answer = platform->JoinDomain(name, account, password, options);
        if (answer == NERR_Success || answer == kAlreadyJoined) {
            return;
        }
        if (answer == kNoneMapped) {
            options = kJoinDomain | kCreateAccount;
        } else {
            name = domainName;
        }
    }
    // Only the last answer decides the exception; an access denial on an earlier call is followed
    // by another try.
    if (answer == ERROR_ACCESS_DENIED) {
        throw AccessViolationException(kSetWhere, domainName);
    }
    throw RuntimeException(kSetWhere, L"NetJoinDomain[DOMAIN]", answer);
}

void DomainWorker::JoinWorkgroup() {
    // A workgroup join passes the workgroup name with no account and options 0. Unlike JoinDomain,
    // it does not accept "already joined" as success.
    const DWORD answer = platform->JoinDomain(domainName, nullptr, nullptr, 0);
    if (answer == NERR_Success) {
        return;
    }
    if (answer == ERROR_ACCESS_DENIED) {
        throw AccessViolationException(kSetWhere, domainName);
    }
    throw RuntimeException(kSetWhere, L"NetJoinDomain[WORKGROUP]", answer);
}

}  // namespace velostra::core
