/*
 * Runs DomainWorker against RecordingDomainPlatform and checks what it changes, reads and throws.
 * Each test scripts the machine's membership and names on the platform and loads a Stored
 * configuration through the worker's setters. It then calls OnSetSystemConfiguration or
 * OnGetSystemConfiguration and checks the returned flag, the platform's call log and any
 * RuntimeException. Each log entry packs the name kind, join options, account and password into
 * one string, so a whole sequence is checked with one EXPECT_EQ. The last test uses the
 * default-constructed worker on the real machine and only reapplies what it read.
 */
#include <windows.h>
#include <lm.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/workers/DomainWorker.h"
#include "foundation/Exception.h"

using velostra::core::DomainPlatform;
using velostra::core::DomainWorker;

namespace {

// Given to the worker whenever an account is stored; several tests search exception messages for
// it to show it never appears there.
const wchar_t kPassword[] = L"S3cret!pw";

// Gives the log a short label for each physical name kind; any other kind logs as "other", so an
// unexpected kind shows up as a mismatch in the expected calls.
std::wstring KindName(COMPUTER_NAME_FORMAT kind) {
    switch (kind) {
    case ComputerNamePhysicalNetBIOS:
        return L"netbios";
    case ComputerNamePhysicalDnsHostname:
        return L"dnshost";
    case ComputerNamePhysicalDnsDomain:
        return L"dnsdomain";
    default:
        return L"other";
    }
}

// A null credential logs as "-" and an empty one as "[]", so tests can tell a missing account or
// password from an empty one.
std::wstring Shown(const wchar_t* text) {
    return text == nullptr ? L"-" : L"[" + std::wstring(text) + L"]";
}

// Stands in for the machine: answers with a scripted current state and
// records every change the worker asks for.
class RecordingDomainPlatform : public DomainPlatform {
public:
    // Status returned by the membership query; only the "join information" failure case makes it
    // fail.
    DWORD joinInformationStatus = NERR_Success;
    std::wstring currentName = L"WORKGROUP";
    // These defaults describe a workgroup member named WORKGROUP with NetBIOS PC1 and DNS host
    // pc1, matching Stored's defaults, so a default platform with a default Stored needs no
    // change.
    DWORD currentJoinStatus = NetSetupWorkgroupName;
    std::wstring netBios = L"PC1";
    std::wstring dnsHost = L"pc1";
    std::wstring dnsDomain = L"";
    DWORD getNameError = ERROR_SUCCESS;
    // ComputerNameMax is not one of the three kinds the recording platform answers, so by default
    // no name read fails until a test picks a real kind.
    COMPUTER_NAME_FORMAT failingKind = ComputerNameMax;
    DWORD setNameAnswer = ERROR_SUCCESS;
    DWORD unjoinAnswer = NERR_Success;
    // Answers for successive JoinDomain calls, taken front first; once the queue is empty every
    // further join succeeds.
    std::deque<DWORD> joinAnswers;
    // Only change requests are logged, never reads, so an empty log means the worker changed
    // nothing.
    std::vector<std::wstring> calls;

    DWORD GetJoinInformation(std::wstring& name, DWORD& joinStatus) override {
        name = currentName;
        joinStatus = currentJoinStatus;
        return joinInformationStatus;
    }
    DWORD GetComputerName(COMPUTER_NAME_FORMAT kind, std::wstring& name) override {
        if (kind == failingKind) {
            return getNameError;
        }
        // Any kind other than NetBIOS or DNS host is answered with dnsDomain.
        name = kind == ComputerNamePhysicalNetBIOS ? netBios : kind == ComputerNamePhysicalDnsHostname ? dnsHost : dnsDomain;
        return ERROR_SUCCESS;
    }
    DWORD SetComputerName(COMPUTER_NAME_FORMAT kind, const std::wstring& name) override {
        calls.push_back(L"set " + KindName(kind) + L" " + name);
        return setNameAnswer;
    }
    DWORD UnjoinDomain() override {
        calls.push_back(L"unjoin");
        return unjoinAnswer;
    }
    DWORD JoinDomain(const std::wstring& domain, const wchar_t* account, const wchar_t* password,
                     DWORD options) override {
        // Options are logged in decimal, so expected strings read like "join HOME 0 - -".
        calls.push_back(L"join " + domain + L" " + std::to_wstring(options) + L" " + Shown(account) + L" " +
                        Shown(password));
        if (joinAnswers.empty()) {
            return NERR_Success;
        }
        const DWORD answer = joinAnswers.front();
        joinAnswers.pop_front();
        return answer;
    }
};

// The stored configuration, as config.xml would give it.
struct Stored {
    std::wstring netBios = L"PC1";
    std::wstring dnsHost = L"pc1";
    std::wstring dnsDomain = L"";
    std::wstring domain = L"WORKGROUP";
    std::wstring type = L"WORKGROUP";
    std::wstring user = L"";
};

// The password is kPassword only when an account is stored; otherwise it is empty, which is what
// makes Shown log "-" for both credentials.
DomainWorker MakeWorker(std::shared_ptr<RecordingDomainPlatform> platform, const Stored& stored) {
    DomainWorker worker(platform);
    worker.SetNetBiosName(stored.netBios);
    worker.SetDnsHostName(stored.dnsHost);
    worker.SetDnsDomainName(stored.dnsDomain);
    worker.SetDomainName(stored.domain);
    worker.SetType(stored.type);
    worker.SetUserAccount(stored.user);
    worker.SetUserPassword(stored.user.empty() ? L"" : kPassword);
    return worker;
}

// Platform already joined to domain CORP with a DNS domain. DomainConfiguration matches it
// exactly, while Stored{} forces it to leave the domain.
std::shared_ptr<RecordingDomainPlatform> InDomain() {
    auto platform = std::make_shared<RecordingDomainPlatform>();
    platform->currentName = L"CORP";
    platform->currentJoinStatus = NetSetupDomainName;
    platform->dnsDomain = L"corp.example.com";
    return platform;
}

// Stored configuration for domain membership that matches InDomain, with an account, so joins
// carry credentials.
Stored DomainConfiguration() {
    Stored stored;
    stored.dnsDomain = L"corp.example.com";
    stored.domain = L"CORP";
    stored.type = L"DOMAIN";
    stored.user = L"CORP\\joiner";
    return stored;
}

// A worker whose setters were never called starts as workgroup WORKGROUP with empty names and
// account, and still demands administrator rights.
TEST(DomainWorkerTest, DefaultsAreAWorkgroupWithoutAccount) {
    DomainWorker worker(std::make_shared<RecordingDomainPlatform>());
    EXPECT_EQ(L"WORKGROUP", worker.GetDomainName());
    EXPECT_EQ(L"WORKGROUP", worker.GetType());
    EXPECT_EQ(L"", worker.GetNetBiosName());
    EXPECT_EQ(L"", worker.GetUserAccount());
    EXPECT_TRUE(worker.RequireAdministrator());
}

TEST(DomainWorkerTest, ApplyingChangesOnlyWhatDiffers) {
    // Expected log entry for a domain join: options 1 and the stored account and password.
    const std::wstring join = L"join corp.example.com 1 [CORP\\joiner] [" + std::wstring(kPassword) + L"]";
    struct Case {
        const char* name;
        std::shared_ptr<RecordingDomainPlatform> platform;
        Stored stored;
        bool expected;
        std::vector<std::wstring> calls;
    };
    Stored sameInOtherCase;
    sameInOtherCase.netBios = L"pc1";
    sameInOtherCase.dnsHost = L"PC1";
    sameInOtherCase.domain = L"workgroup";
    Stored otherNetBios;
    otherNetBios.netBios = L"PC2";
    Stored otherDnsHost;
    otherDnsHost.dnsHost = L"pc2";
    Stored emptyType;
    emptyType.type = L"";
    Stored otherWorkgroup;
    otherWorkgroup.domain = L"HOME";
    Stored noAccount = DomainConfiguration();
    noAccount.user = L"";

    // The first case shows names and workgroup are compared without regard to case, so nothing is
    // logged. A changed DNS host sets both host and DNS domain, even an unchanged empty domain. An
    // empty type is treated as a workgroup and joined with options 0 and no credentials. Leaving a
    // domain unjoins before any rename or join. Entering a domain sets the DNS names first and
    // joins last.
    Case cases[] = {
        {"same state, names in other case", std::make_shared<RecordingDomainPlatform>(), sameInOtherCase, false, {}},
        {"only the NetBIOS name", std::make_shared<RecordingDomainPlatform>(), otherNetBios, true,
         {L"set netbios PC2"}},
        {"DNS host name sets host and domain", std::make_shared<RecordingDomainPlatform>(), otherDnsHost, true,
         {L"set dnshost pc2", L"set dnsdomain "}},
        {"empty type joins the workgroup", std::make_shared<RecordingDomainPlatform>(), emptyType, true,
         {L"join WORKGROUP 0 - -"}},
        {"other workgroup", std::make_shared<RecordingDomainPlatform>(), otherWorkgroup, true,
         {L"join HOME 0 - -"}},
        {"domain to workgroup leaves first", InDomain(), Stored{}, true,
         {L"unjoin", L"set dnshost pc1", L"set dnsdomain ", L"join WORKGROUP 0 - -"}},
        {"workgroup to domain, no unjoin", std::make_shared<RecordingDomainPlatform>(), DomainConfiguration(), true,
         {L"set dnshost pc1", L"set dnsdomain corp.example.com", join}},
        {"no account passes none", std::make_shared<RecordingDomainPlatform>(), noAccount, true,
         {L"set dnshost pc1", L"set dnsdomain corp.example.com", L"join corp.example.com 1 - -"}},
        {"same domain changes nothing", InDomain(), DomainConfiguration(), false, {}},
    };
    // Each case owns its platform, so logs and answers never leak between cases.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DomainWorker worker = MakeWorker(c.platform, c.stored);
        EXPECT_EQ(c.expected, worker.OnSetSystemConfiguration());
        EXPECT_EQ(c.calls, c.platform->calls);
    }
}

// An account with an empty password still passes the password, logged as "[]" rather than "-".
// Only the join is logged because the platform's DNS domain already equals the stored one, so no
// names are set.
TEST(DomainWorkerTest, AnAccountWithoutPasswordPassesAnEmptyPassword) {
    auto platform = std::make_shared<RecordingDomainPlatform>();
    platform->dnsDomain = L"corp.example.com";
    DomainWorker worker = MakeWorker(platform, DomainConfiguration());
    worker.SetUserPassword(L"");
    worker.OnSetSystemConfiguration();
    ASSERT_EQ(1u, platform->calls.size());
    EXPECT_EQ(L"join corp.example.com 1 [CORP\\joiner] []", platform->calls[0]);
}

// The DNS domain name first; 1332 (no computer account) retries creating it,
// any other refusal retries with the NetBIOS domain name; the first success
// ends the sequence, and after three refusals the last answer is the error.
TEST(DomainWorkerTest, DomainJoinSequenceStopsAtTheFirstSuccess) {
    // Every join in this test carries these credentials because DomainConfiguration stores an
    // account.
    const std::wstring account = L" [CORP\\joiner] [" + std::wstring(kPassword) + L"]";
    // Trace of {1332, 53, 2691}: the DNS domain name is tried with options 1 and gets 1332. The
    // retry with options 3 gets 53, another refusal. The NetBIOS name CORP is then tried, still
    // with options 3, and its answer 2691 counts as joined.
    const struct {
        const char* name;
        std::deque<DWORD> answers;
        std::vector<std::wstring> joins;
        DWORD error;  // 0: success
    } cases[] = {
        {"first call joins", {0}, {L"corp.example.com 1"}, 0},
        {"already joined counts as joined", {2691}, {L"corp.example.com 1"}, 0},
        {"refused, then NetBIOS name joins", {1355, 0}, {L"corp.example.com 1", L"CORP 1"}, 0},
        {"no account, then created",
         {1332, 0},
         {L"corp.example.com 1", L"corp.example.com 3"},
         0},
        {"no account twice, then NetBIOS name",
         {1332, 1332, 0},
         {L"corp.example.com 1", L"corp.example.com 3", L"corp.example.com 3"},
         0},
        {"no account, then refused, then NetBIOS name with creation",
         {1332, 53, 2691},
         {L"corp.example.com 1", L"corp.example.com 3", L"CORP 3"},
         0},
        {"three refusals", {1355, 1355, 1326}, {L"corp.example.com 1", L"CORP 1", L"CORP 1"}, 1326},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto platform = std::make_shared<RecordingDomainPlatform>();
        // The DNS domain already matches, so the log holds only joins.
        platform->dnsDomain = L"corp.example.com";
        platform->joinAnswers = c.answers;
        DomainWorker worker = MakeWorker(platform, DomainConfiguration());
        std::vector<std::wstring> expected;
        for (const auto& join : c.joins) {
            expected.push_back(L"join " + join + account);
        }
        // A zero error means success is expected; otherwise the exception must carry the last
        // scripted answer.
        if (c.error == 0) {
            EXPECT_TRUE(worker.OnSetSystemConfiguration());
        } else {
            try {
                worker.OnSetSystemConfiguration();
                ADD_FAILURE() << "no failure";
            } catch (const velostra::RuntimeException& e) {
                EXPECT_EQ(c.error, e.GetErrorCode());
                // The message must start with the method name and a hex code, name the domain join
                // step, and never contain the password.
                EXPECT_EQ(0u, e.GetMessageText().find(L"DomainWorker::OnSetSystemConfiguration: [0x"));
                EXPECT_NE(std::wstring::npos, e.GetMessageText().find(L"NetJoinDomain[DOMAIN]]"));
                EXPECT_EQ(std::wstring::npos, e.GetMessageText().find(kPassword)) << "password in the message";
            }
        }
        EXPECT_EQ(expected, platform->calls);
    }
}

TEST(DomainWorkerTest, RefusedChangesMapToTheErrorKinds) {
    // Refused access names what was being changed.
    {
        auto platform = std::make_shared<RecordingDomainPlatform>();
        platform->dnsDomain = L"corp.example.com";
        // Three access refusals (5) use up the join sequence. The exception is the
        // access-violation kind, and its target is the NetBIOS domain name from the last attempt.
        platform->joinAnswers = {5, 5, 5};
        DomainWorker worker = MakeWorker(platform, DomainConfiguration());
        try {
            worker.OnSetSystemConfiguration();
            ADD_FAILURE();
        } catch (const velostra::AccessViolationException& e) {
            EXPECT_EQ(L"CORP", e.GetTarget());
            EXPECT_EQ(std::wstring::npos, e.GetMessageText().find(kPassword));
        }
    }
    {
        auto platform = std::make_shared<RecordingDomainPlatform>();
        // A refused rename reports the requested NetBIOS name PC9 as its target, not the current
        // one.
        platform->setNameAnswer = ERROR_ACCESS_DENIED;
        Stored stored;
        stored.netBios = L"PC9";
        DomainWorker worker = MakeWorker(platform, stored);
        try {
            worker.OnSetSystemConfiguration();
            ADD_FAILURE();
        } catch (const velostra::AccessViolationException& e) {
            EXPECT_EQ(L"PC9", e.GetTarget());
        }
    }
    {
        auto platform = InDomain();
        platform->unjoinAnswer = ERROR_ACCESS_DENIED;
        // A refused unjoin names the current domain CORP. The log ends at the unjoin, so no rename
        // or join follows a failure.
        DomainWorker worker = MakeWorker(platform, Stored{});
        try {
            worker.OnSetSystemConfiguration();
            ADD_FAILURE();
        } catch (const velostra::AccessViolationException& e) {
            EXPECT_EQ(L"CORP", e.GetTarget());
        }
        EXPECT_EQ(std::vector<std::wstring>{L"unjoin"}, platform->calls);
    }

    // Each row sets the same code on unjoin, join and rename, so the first change that the stored
    // state needs is the one that fails. Messages show the code in hex, for example 50 is 0x32,
    // 2227 is 0x8b3 and 87 is 0x57.
    const struct {
        const char* name;
        std::shared_ptr<RecordingDomainPlatform> platform;
        Stored stored;
        const wchar_t* operation;
        DWORD code;
    } failures[] = {
        {"unjoin", InDomain(), Stored{}, L"[0x32 NetUnjoinDomain]", 50},
        {"workgroup join", std::make_shared<RecordingDomainPlatform>(), [] { Stored s; s.domain = L"HOME"; return s; }(),
         L"[0x8b3 NetJoinDomain[WORKGROUP]]", 2227},
        {"set name", std::make_shared<RecordingDomainPlatform>(), [] { Stored s; s.netBios = L"PC3"; return s; }(),
         L"[0x57 SetComputerNameEx[ComputerNamePhysicalNetBIOS]]", 87},
        {"join information", std::make_shared<RecordingDomainPlatform>(), Stored{}, L"[0x8b2 NetGetJoinInformation]",
         2226},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // The row is const but holds a shared_ptr, so the platform it points to can still be
        // modified.
        f.platform->unjoinAnswer = f.code;
        f.platform->joinAnswers = {f.code};
        f.platform->setNameAnswer = f.code;
        // Stored{} matches the default platform, so only a failing membership query can make this
        // row throw.
        if (std::string(f.name) == "join information") {
            f.platform->joinInformationStatus = f.code;
        }
        DomainWorker worker = MakeWorker(f.platform, f.stored);
        try {
            worker.OnSetSystemConfiguration();
            ADD_FAILURE() << "no failure";
        } catch (const velostra::RuntimeException& e) {
            EXPECT_EQ(f.code, e.GetErrorCode());
            EXPECT_EQ(0u, e.GetMessageText().find(std::wstring(L"DomainWorker::OnSetSystemConfiguration: ") +
                                                   f.operation))
                << e.GetMessageText();
        }
    }
}

// A read replaces names, domain and type with what the platform reports, but keeps the stored
// account and password; the NetBIOS name set to OLD beforehand comes back as PC1.
TEST(DomainWorkerTest, ReadingTakesNamesAndMembershipButKeepsTheAccount) {
    auto platform = InDomain();
    DomainWorker worker = MakeWorker(platform, DomainConfiguration());
    worker.SetNetBiosName(L"OLD");
    worker.OnGetSystemConfiguration();
    EXPECT_EQ(L"CORP", worker.GetDomainName());
    EXPECT_EQ(L"DOMAIN", worker.GetType());
    EXPECT_EQ(L"PC1", worker.GetNetBiosName());
    EXPECT_EQ(L"pc1", worker.GetDnsHostName());
    EXPECT_EQ(L"corp.example.com", worker.GetDnsDomainName());
    EXPECT_EQ(L"CORP\\joiner", worker.GetUserAccount());
    EXPECT_EQ(kPassword, worker.GetUserPassword());

    // An unjoined machine reads as an empty type, not as WORKGROUP.
    platform->currentJoinStatus = NetSetupUnjoined;
    worker.OnGetSystemConfiguration();
    EXPECT_EQ(L"", worker.GetType());

    // A failed name read throws; the message labels the system call with its name kind, prefixed
    // by "::".
    platform->failingKind = ComputerNamePhysicalDnsDomain;
    platform->getNameError = ERROR_INVALID_PARAMETER;
    try {
        worker.OnGetSystemConfiguration();
        ADD_FAILURE();
    } catch (const velostra::RuntimeException& e) {
        EXPECT_EQ(0u, e.GetMessageText().find(L"DomainWorker::OnGetSystemConfiguration: "
                                              L"[0x57 ::GetComputerNameEx[ComputerNamePhysicalDnsDomain]]"))
            << e.GetMessageText();
    }
}

// The real system: read what the machine says, and applying exactly that
// changes nothing (and so never reaches the join calls).
TEST(DomainWorkerTest, RealSystemReadsTheMachineAndReapplyingChangesNothing) {
    // The default constructor talks to the real machine, and this test expects that machine to be
    // in a workgroup.
    DomainWorker worker;
    worker.OnGetSystemConfiguration();
    EXPECT_EQ(L"WORKGROUP", worker.GetType());
    EXPECT_FALSE(worker.GetDomainName().empty());

    // Reads the NetBIOS name directly from the system to check the worker's value independently.
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameExW(ComputerNamePhysicalNetBIOS, name, &size));
    EXPECT_EQ(name, worker.GetNetBiosName());

    // Reapplying what was just read must report no change, so the test never alters the machine's
    // membership.
    EXPECT_FALSE(worker.OnSetSystemConfiguration());
}

}  // namespace
