#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/workers/ActiveDesktop.h"
#include "core/workers/DomainPlatform.h"
#include "core/workers/InternetOptions.h"
#include "core/workers/NetworkConnections.h"
#include "core/workers/NetworkShares.h"
#include "engine/ApplicationLauncher.h"

namespace velostra::test {

// The exception kinds the catch rules tell apart.
enum class Kind { AccessViolation, NotFound, LinkConnection, Timeout, Runtime, Runtime534, InvalidFormat };
const wchar_t* KindName(Kind kind);
// Throws the kind; target is the exception's target (or operation text).
[[noreturn]] void ThrowKind(Kind kind, const std::wstring& target);

// Platform calls that change the machine answer from these recorders; a call
// named in failures throws the chosen kind from inside the worker.
struct Failure {
    std::wstring name;  // share, drive, command or call name
    Kind kind;
    std::wstring target;
};

class FakeDomainPlatform : public core::DomainPlatform {
public:
    DWORD GetJoinInformation(std::wstring& name, DWORD& joinStatus) override;
    DWORD GetComputerName(COMPUTER_NAME_FORMAT kind, std::wstring& name) override;
    DWORD SetComputerName(COMPUTER_NAME_FORMAT kind, const std::wstring& name) override;
    DWORD UnjoinDomain() override { return 0; }
    DWORD JoinDomain(const std::wstring& domain, const wchar_t* account, const wchar_t* password,
                     DWORD options) override;

    std::map<COMPUTER_NAME_FORMAT, std::wstring> names{{ComputerNamePhysicalNetBIOS, L"PC"},
                                                      {ComputerNamePhysicalDnsHostname, L"pc"},
                                                      {ComputerNamePhysicalDnsDomain, L""}};
    std::optional<Failure> failure;  // thrown by SetComputerName and JoinDomain
};

class FakeShares : public core::NetworkShares {
public:
    DWORD Enumerate(std::vector<Entry>& shares) override;
    DWORD Add(SHARE_INFO_502& share) override;
    DWORD Delete(const std::wstring& name) override;

    std::vector<Entry> current;
    std::vector<std::wstring> added, deleted;
    std::vector<Failure> failures;
};

class FakeConnections : public core::NetworkConnections {
public:
    DWORD OpenEnum(DWORD, DWORD, DWORD, HANDLE* enumeration) override;
    DWORD EnumResource(HANDLE, DWORD* count, void* buffer, DWORD* bufferSize) override;
    DWORD CloseEnum(HANDLE) override { return 0; }
    DWORD GetUser(const wchar_t*, wchar_t*, DWORD*) override { return ERROR_NOT_CONNECTED; }
    DWORD AddConnection(NETRESOURCEW* resource, const wchar_t* password, const wchar_t* userName,
                        DWORD flags) override;
    DWORD CancelConnection(const wchar_t* name, DWORD flags, BOOL force) override;

    std::vector<std::pair<std::wstring, std::wstring>> remembered;  // local, remote
    std::vector<std::wstring> added, cancelled;
    std::vector<Failure> failures;

private:
    bool listed_ = false;
};

class FakeInternetOptions : public core::InternetOptions {
public:
    DWORD Query(DWORD, void*, DWORD*) override { return ERROR_INVALID_PARAMETER; }
    DWORD Set(DWORD, void*, DWORD) override;
    std::optional<Failure> failure;
};

core::ActiveDesktopFactory FakeActiveDesktop(std::optional<Failure> failure = std::nullopt);

class FakeLauncher : public ui::ApplicationLauncher {
public:
    void Start(const core::CommandLine& commandLine) override;
    std::vector<std::wstring> started;
    std::vector<Failure> failures;
};

// A registry key of the current user, put back as it was when the object ends.
class SavedUserKey {
public:
    explicit SavedUserKey(const std::wstring& path);
    ~SavedUserKey();

private:
    std::wstring path_;
    std::wstring savePath_;
    bool existed_;
};

// A file put back as it was (or removed again) when the object ends.
class SavedFile {
public:
    explicit SavedFile(std::wstring path);
    ~SavedFile();

private:
    std::wstring path_;
    bool existed_ = false;
    std::string bytes_;
};

// The prefix's hosts and lmhosts with a recording nbtstat.exe in the system
// folder (the worker reloads the name cache with it); all put back after.
class SystemHostsFiles {
public:
    SystemHostsFiles();
    std::wstring HostsPath() const { return folder_ + L"hosts"; }
    // Without nbtstat.exe the reload fails.
    void RemoveNbtstat();

private:
    std::wstring folder_;
    std::wstring nbtstat_;
    SavedFile hosts_;
    SavedFile lmHosts_;
    SavedFile savedNbtstat_;
};

}  // namespace velostra::test
