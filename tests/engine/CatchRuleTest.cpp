// Every catch site of the adapters, each exception kind thrown from inside
// the item's worker: which element gets which error row, whether and under
// which context it is logged, and the item's result.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFakes.h"
#include "EngineTestSupport.h"
#include "core/workers/DesktopWorker.h"
#include "core/workers/DomainWorker.h"
#include "core/workers/ExecutionWorker.h"
#include "core/workers/InternetOptionWorker.h"
#include "core/workers/NetworkDatabaseWorker.h"
#include "core/workers/NetworkRedirectionWorker.h"
#include "core/workers/PrinterWorker.h"
#include "core/workers/SharedResourceWorker.h"
#include "engine/DesktopWorkerAdapter.h"
#include "engine/DomainWorkerAdapter.h"
#include "engine/ExecutionWorkerAdapter.h"
#include "engine/InternetOptionWorkerAdapter.h"
#include "engine/NetworkDatabaseWorkerAdapter.h"
#include "engine/NetworkRedirectionWorkerAdapter.h"
#include "engine/PrinterWorkerAdapter.h"
#include "engine/SharedResourceWorkerAdapter.h"

namespace velostra::test {
namespace {

// The path every fake failure names; NotFound() and Denied() expect it inside square brackets.
const wchar_t kTarget[] = L"T:\\target";
// Sentence that follows a denied-access text on a second line, as for the share and hosts items
// below.
const wchar_t kAdministrators[] = L"This operation is granted only with Administrators.";

// What one run left behind.
struct Outcome {
    // Overwritten by RunItem with the return of SetSystemConfiguration; the expected values below
    // are 0 for every item that writes an error row and 1 for the removals that only log.
    int result = -1;
    std::wstring errorIn;    // "root", an entity's name, or empty for no error row
    std::wstring errorText;  // the value of the error row
    // Lines the ErrorLogTail handed back after the run; every expectation below wants either none
    // or exactly one.
    std::vector<std::wstring> log;
    // Canonical XML of the whole report, printed when errorIn does not match and searched for the
    // password.
    std::wstring report;
};

// Runs the item once and reads back the result, the log lines and the error row. Only the root and
// its direct Entity children are searched for reportType="error". When several match, the last one
// in document order sets errorIn. Within that element, the last Attribute named Error sets
// errorText. With no match both stay empty.
Outcome RunItem(ui::WorkerAdapter& adapter) {
    // Opened before the run; its entries are read only after SetSystemConfiguration returns.
    ErrorLogTail log;
    Outcome outcome;
    outcome.result = adapter.SetSystemConfiguration();
    outcome.log = log.Entries();
    const DOMElement root = adapter.GetReport()->GetRoot();
    outcome.report = CanonicalXml(root);
    std::vector<DOMElement> candidates{root};
    for (const DOMElement& child : root.GetChildElements()) {
        if (child.GetName() == L"Entity") {
            candidates.push_back(child);
        }
    }
    for (const DOMElement& element : candidates) {
        if (element.GetAttribute(L"reportType") != L"error") {
            continue;
        }
        // The root element is named WorkerReport and is reported as "root"; an entity is reported
        // by its name attribute.
        outcome.errorIn = element.GetName() == L"WorkerReport" ? L"root" : element.GetAttribute(L"name");
        for (const DOMElement& row : element.GetChildElements()) {
            if (row.GetName() == L"Attribute" && row.GetAttribute(L"name") == L"Error") {
                outcome.errorText = row.GetAttribute(L"value");
            }
        }
    }
    return outcome;
}

// Each site, set up so that its one risky call throws the given kind.
using Scenario = std::function<Outcome(Kind)>;

// FakeDesktop only checks whether a Failure is present, so its SetWallpaper throws the given kind.
Outcome Desktop(Kind kind) {
    core::DesktopWorker worker(FakeActiveDesktop(Failure{L"", kind, kTarget}));
    ui::DesktopWorkerAdapter adapter(&worker);
    return RunItem(adapter);
}

// With failure set, FakeInternetOptions::Set throws on every call, whatever the option.
Outcome InternetOptions(Kind kind) {
    FakeInternetOptions options;
    options.failure = Failure{L"", kind, kTarget};
    core::InternetOptionWorker worker(options);
    ui::InternetOptionWorkerAdapter adapter(&worker);
    return RunItem(adapter);
}

// The new NetBIOS name gives the worker a rename to apply, so the run reaches the platform's
// SetComputerName or JoinDomain, and both throw while failure is set.
Outcome Domain(Kind kind) {
    auto platform = std::make_shared<FakeDomainPlatform>();
    platform->failure = Failure{L"", kind, kTarget};
    core::DomainWorker worker(platform);
    worker.SetNetBiosName(L"OTHERPC");
    ui::DomainWorkerAdapter adapter(&worker);
    return RunItem(adapter);
}

// bad.exe fails first and good.exe follows, so the entry-level catch must let the loop go on. The
// row is expected on the entity "bad.exe", although the command is the full path.
Outcome Application(Kind kind) {
    FakeLauncher launcher;
    launcher.failures = {{L"C:\\apps\\bad.exe", kind, kTarget}};
    core::ExecutionWorker worker;
    worker.Append(core::CommandLine(L"C:\\apps\\bad.exe", L""));
    worker.Append(core::CommandLine(L"C:\\apps\\good.exe", L""));
    ui::ExecutionWorkerAdapter adapter(&worker, launcher);
    Outcome outcome = RunItem(adapter);
    // FakeLauncher::Start throws before it records a command, so only the command that did not
    // fail shows up.
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\apps\\good.exe"}), launcher.started) << "the next one still starts";
    return outcome;
}

// Z: fails inside AddConnection and Y: must still be added after it.
Outcome DriveAdded(Kind kind) {
    FakeConnections connections;
    connections.failures = {{L"Z:", kind, kTarget}};
    core::NetworkRedirectionWorker worker(connections);
    worker.redirections = {core::Redirection(L"Z:", L"\\\\srv\\z", L"", L"", L"", L"", connections),
                           core::Redirection(L"Y:", L"\\\\srv\\y", L"", L"", L"", L"", connections)};
    ui::NetworkRedirectionWorkerAdapter adapter(&worker);
    Outcome outcome = RunItem(adapter);
    EXPECT_EQ((std::vector<std::wstring>{L"Y:"}), connections.added);
    return outcome;
}

// No redirections are configured, so the remembered W: connection is cancelled. The failure key
// "cancel W:" matches the name that FakeConnections::CancelConnection checks.
Outcome DriveRemoved(Kind kind) {
    FakeConnections connections;
    connections.remembered = {{L"W:", L"\\\\srv\\w"}};
    connections.failures = {{L"cancel W:", kind, kTarget}};
    core::NetworkRedirectionWorker worker(connections);
    ui::NetworkRedirectionWorkerAdapter adapter(&worker);
    return RunItem(adapter);
}

// "bad" fails inside FakeShares::Add and "good" must still be added after it.
Outcome ShareAdded(Kind kind) {
    FakeShares shares;
    shares.failures = {{L"bad", kind, kTarget}};
    core::SharedResourceWorker worker(shares);
    worker.resources = {core::Resource(L"DISKTREE", L"bad", L"C:\\bad", L"", -1, shares),
                        core::Resource(L"DISKTREE", L"good", L"C:\\good", L"", -1, shares)};
    ui::SharedResourceWorkerAdapter adapter(&worker);
    Outcome outcome = RunItem(adapter);
    EXPECT_EQ((std::vector<std::wstring>{L"good"}), shares.added);
    return outcome;
}

// The current share "old" is absent from the empty configuration, so it gets deleted. The key
// "delete old" matches FakeShares::Delete.
Outcome ShareRemoved(Kind kind) {
    FakeShares shares;
    shares.current = {{STYPE_DISKTREE, L"old", L"", 0, L"C:\\old"}};
    shares.failures = {{L"delete old", kind, kTarget}};
    core::SharedResourceWorker worker(shares);
    ui::SharedResourceWorkerAdapter adapter(&worker);
    return RunItem(adapter);
}

// One expected outcome: a site, the kind thrown there, and the row, log context and result it must
// produce.
struct Rule {
    const char* site;
    Scenario scenario;
    Kind kind;
    const wchar_t* errorIn;  // root, entity name, or "" for none
    std::wstring errorText;
    const wchar_t* loggedContext;  // nullptr: nothing logged
    int result;
};

// Texts built from kTarget; DeniedAdmins adds the Administrators sentence on a new line.
std::wstring NotFound() { return L"Not found [T:\\target]."; }
std::wstring Denied() { return L"Denied access to [T:\\target]."; }
std::wstring DeniedAdmins() { return Denied() + L"\n" + kAdministrators; }
// The text used for every kind that a site does not map to a message of its own.
const wchar_t kUnexpected[] = L"Unexpected error occurred.";
// Contexts of the base class's catch, one for each item. The adapter-specific contexts below
// belong to each adapter's own OnSetSystemConfiguration catch.
const wchar_t kDesktopBase[] = L"WorkerAdapter::SetSystemConfiguration - Desktop";
const wchar_t kInternetBase[] = L"WorkerAdapter::SetSystemConfiguration - Internet Properties";
const wchar_t kDomainBase[] = L"WorkerAdapter::SetSystemConfiguration - Domain / Workgroup";
const wchar_t kDomain[] = L"DomainWorkerAdapter::OnSetSystemConfiguration";
const wchar_t kExecution[] = L"ExecutionWorkerAdapter::OnSetSystemConfiguration";
const wchar_t kDrives[] = L"NetworkRedirectionWorkerAdapter::OnSetSystemConfiguration";
const wchar_t kShares[] = L"SharedResourceWorkerAdapter::OnSetSystemConfiguration";

// Builds 49 rules: 4 sites times 6 kinds in the first loop, 3 per-entry sites times 6 kinds, and 7
// for the domain item.
std::vector<Rule> Rules() {
    std::vector<Rule> rules;
    // Runtime534 is left out here; only the domain item gives that code a text of its own.
    const Kind all[] = {Kind::AccessViolation, Kind::NotFound, Kind::LinkConnection, Kind::Timeout, Kind::Runtime,
                        Kind::InvalidFormat};
    for (Kind kind : all) {
        // No catch site of their own: the base takes every kind.
        rules.push_back({"desktop", Desktop, kind, L"root", kUnexpected, kDesktopBase, 0});
        rules.push_back({"internet options", InternetOptions, kind, L"root", kUnexpected, kInternetBase, 0});
        // Removing what the configuration does not hold only logs.
        rules.push_back({"drive removed", DriveRemoved, kind, L"", L"", kDrives, 1});
        rules.push_back({"share removed", ShareRemoved, kind, L"", L"", kShares, 1});
    }
    // At a per-entry site, AccessViolation gets the site's denied text and NotFound gets the
    // not-found text. The other four kinds get kUnexpected. All six are logged under the adapter's
    // own context, with the row on the failing entity and result 0.
    const auto perEntry = [&](const char* site, Scenario scenario, const wchar_t* entity, const wchar_t* context,
                              std::wstring accessText) {
        rules.push_back({site, scenario, Kind::AccessViolation, entity, accessText, context, 0});
        rules.push_back({site, scenario, Kind::NotFound, entity, NotFound(), context, 0});
        for (Kind kind : {Kind::LinkConnection, Kind::Timeout, Kind::Runtime, Kind::InvalidFormat}) {
            rules.push_back({site, scenario, kind, entity, kUnexpected, context, 0});
        }
    };
    perEntry("application", Application, L"bad.exe", kExecution, Denied());
    perEntry("drive added", DriveAdded, L"Z:", kDrives, Denied());
    perEntry("share added", ShareAdded, L"bad", kShares, DeniedAdmins());

    // Access denied while renaming or joining has its own text on the root, logged under the
    // adapter's context.
    rules.push_back({"domain", Domain, Kind::AccessViolation, L"root",
                     L"This operation is granted only with Administrators. If Joining domain, it is granted only "
                     L"with Domain Admins. (Refer [FAQ - I have failed to restore Domain/Workgroup] in help)",
                     kDomain, 0});
    // A RuntimeException carrying 534 gets its own text. A plain Runtime failure, which ThrowKind
    // raises with 87, falls through to the base below.
    rules.push_back({"domain", Domain, Kind::Runtime534, L"root",
                     L"It failed to changing computer's name and joining domain all at once. Please retry it "
                     L"after reboot.",
                     kDomain, 0});
    // Every other kind leaves the domain adapter and is logged under the base context, not under
    // kDomain.
    for (Kind kind : {Kind::NotFound, Kind::LinkConnection, Kind::Timeout, Kind::Runtime, Kind::InvalidFormat}) {
        rules.push_back({"domain", Domain, kind, L"root", kUnexpected, kDomainBase, 0});
    }
    return rules;
}

class CatchRules : public EngineTest {};

TEST_F(CatchRules, EachSiteTurnsEachKindIntoItsRowLogLineAndResult) {
    for (const Rule& rule : Rules()) {
        // KindName returns a wide string; this copies each character into a char, which keeps the
        // ASCII kind names readable in the trace.
        SCOPED_TRACE(std::string(rule.site) + " / " + std::string(KindName(rule.kind), KindName(rule.kind) + wcslen(KindName(rule.kind))));
        const Outcome outcome = rule.scenario(rule.kind);
        EXPECT_EQ(rule.result, outcome.result);
        EXPECT_EQ(rule.errorIn, outcome.errorIn) << outcome.report;
        EXPECT_EQ(rule.errorText, outcome.errorText);
        // A null context means the run must leave no log line at all.
        if (rule.loggedContext == nullptr) {
            EXPECT_TRUE(outcome.log.empty());
        } else {
            // Exactly one log line is allowed, and it must begin with "<context> ", so find must
            // return 0.
            ASSERT_EQ(1u, outcome.log.size());
            EXPECT_EQ(0u, outcome.log[0].find(L"<" + std::wstring(rule.loggedContext) + L"> "))
                << std::string(outcome.log[0].begin(), outcome.log[0].end());
        }
    }
}

TEST_F(CatchRules, HostsAccessDeniedNamesTheFileAndIsNotLogged) {
    SystemHostsFiles files;
    // A folder in the file's place refuses to be written, even to root.
    DeleteFileW(files.HostsPath().c_str());
    ASSERT_TRUE(CreateDirectoryW(files.HostsPath().c_str(), nullptr));
    core::NetworkDatabaseWorker worker;
    worker.SetHosts(L"127.0.0.1 localhost");
    ui::NetworkDatabaseWorkerAdapter adapter(&worker);
    const Outcome outcome = RunItem(adapter);
    // The folder is removed right after the run, ahead of the checks.
    RemoveDirectoryW(files.HostsPath().c_str());
    EXPECT_EQ(0, outcome.result);
    EXPECT_EQ(L"root", outcome.errorIn);
    // The row names the actual hosts path rather than kTarget. It is the only case here where a
    // denied error leaves no log line.
    EXPECT_EQ(L"Denied access to [" + files.HostsPath() + L"].\n" + kAdministrators, outcome.errorText);
    EXPECT_TRUE(outcome.log.empty());
}

TEST_F(CatchRules, HostsOtherErrorsEndAtTheBase) {
    SystemHostsFiles files;
    // Deleting nbtstat.exe makes the hosts item fail in a way its adapter does not map. The
    // failure therefore ends at the base with kUnexpected and the Hosts / Lmhosts context.
    files.RemoveNbtstat();
    core::NetworkDatabaseWorker worker;
    ui::NetworkDatabaseWorkerAdapter adapter(&worker);
    const Outcome outcome = RunItem(adapter);
    EXPECT_EQ(0, outcome.result);
    EXPECT_EQ(kUnexpected, outcome.errorText);
    ASSERT_EQ(1u, outcome.log.size());
    EXPECT_EQ(0u, outcome.log[0].find(L"<WorkerAdapter::SetSystemConfiguration - Hosts / Lmhosts> "));
}

// A default printer that does not exist gives a not-found row naming the printer. It is logged
// under the printer adapter's own context.
TEST_F(CatchRules, UnknownPrinterNamesThePrinter) {
    core::PrinterWorker worker;
    worker.SetDefaultPrinter(L"No Such Printer 7");
    ui::PrinterWorkerAdapter adapter(&worker);
    const Outcome outcome = RunItem(adapter);
    EXPECT_EQ(0, outcome.result);
    EXPECT_EQ(L"root", outcome.errorIn);
    EXPECT_EQ(L"Not found [No Such Printer 7].", outcome.errorText);
    ASSERT_EQ(1u, outcome.log.size());
    EXPECT_EQ(0u, outcome.log[0].find(L"<PrinterWorkerAdapter::OnSetSystemConfiguration> "));
}

TEST_F(CatchRules, TimeoutTextsGiveWholeSeconds) {
    // Probe exists only to reach the protected static TimeoutText through the using-declaration.
    // Its two overrides are there so that it can be constructed.
    struct Probe : ui::WorkerAdapter {
        Probe() : WorkerAdapter(L"", L"probe", L"") {}
        std::int32_t OnGetSystemConfiguration(ui::WorkerReportDocument&) override { return 1; }
        ui::WorkerResult OnSetSystemConfiguration(ui::WorkerReportDocument&) override { return 1; }
        using WorkerAdapter::TimeoutText;
    };
    // The milliseconds are cut down to whole seconds: 1500 gives 1 and 999 gives 0.
    EXPECT_EQ(L"Operation timed out. (30 sec)", Probe::TimeoutText(30000));
    EXPECT_EQ(L"Operation timed out. (1 sec)", Probe::TimeoutText(1500));
    EXPECT_EQ(L"Operation timed out. (0 sec)", Probe::TimeoutText(999));
}

TEST_F(CatchRules, PasswordsNeverReachTheLogOrTheReport) {
    const std::wstring password = L"S3cret!pw";
    // A lower layer that puts the password into its message.
    FakeConnections connections;
    // The failure's target carries the password, so the thrown exception's text holds it.
    connections.failures = {{L"Z:", Kind::Runtime, L"WNetAddConnection2(bob/" + password + L")"}};
    core::NetworkRedirectionWorker drives(connections);
    // The password is in the remote path too, and is also passed as the connection's password.
    drives.redirections = {core::Redirection(L"Z:", L"\\\\srv\\" + password, L"", L"", L"bob", password,
                                             connections)};
    ui::NetworkRedirectionWorkerAdapter driveAdapter(&drives);
    const Outcome drive = RunItem(driveAdapter);

    auto platform = std::make_shared<FakeDomainPlatform>();
    platform->failure = Failure{L"", Kind::Runtime, L"NetJoinDomain(admin/" + password + L")"};
    core::DomainWorker domain(platform);
    domain.SetNetBiosName(L"OTHERPC");
    domain.SetUserAccount(L"admin");
    domain.SetUserPassword(password);
    ui::DomainWorkerAdapter domainAdapter(&domain);
    const Outcome join = RunItem(domainAdapter);

    // In both runs the item fails with result 0 and one log line. The log line shows "********" in
    // place of the password, and neither the log nor the report contains the password.
    for (const Outcome& outcome : {drive, join}) {
        EXPECT_EQ(0, outcome.result);
        ASSERT_EQ(1u, outcome.log.size());
        EXPECT_EQ(std::wstring::npos, outcome.log[0].find(password));
        EXPECT_NE(std::wstring::npos, outcome.log[0].find(L"********"));
        EXPECT_EQ(std::wstring::npos, outcome.report.find(password));
    }
}

}  // namespace
}  // namespace velostra::test
