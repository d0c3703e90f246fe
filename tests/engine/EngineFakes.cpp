/*
 * Fake platform calls that let the engine tests make one chosen call throw a chosen exception
 * kind. The share, connection and launcher fakes record each successful call in public vectors.
 * Each of their calls first looks up a Failure by key: the bare share name, "delete <name>", the
 * local drive name, "cancel <name>", or the command. A matching Failure makes ThrowKind throw
 * before anything is recorded. The domain, internet-option and desktop fakes throw on their
 * setting calls whenever a Failure is present. SavedUserKey and SavedFile snapshot a registry key
 * or a file on construction and put it back on destruction; SystemHostsFiles copies the test
 * program's nbtstat.exe into the system folder.
 */
#include "EngineFakes.h"

#include <cstring>

#include "TestPaths.h"
#include "core/workers/NetworkDatabaseWorker.h"
#include "foundation/Exception.h"
#include <cstdio>

namespace velostra::test {

// Returns "?" for a value outside the enum.
const wchar_t* KindName(Kind kind) {
    switch (kind) {
    case Kind::AccessViolation: return L"AccessViolation";
    case Kind::NotFound: return L"NotFound";
    case Kind::LinkConnection: return L"LinkConnection";
    case Kind::Timeout: return L"Timeout";
    case Kind::Runtime: return L"Runtime";
    case Kind::Runtime534: return L"Runtime534";
    case Kind::InvalidFormat: return L"InvalidFormat";
    }
    return L"?";
}

// Every exception carries "Fake::Call" and the target. Timeout gets 30000, Runtime gets 87 and
// Runtime534 gets 534; a value outside the enum ends in a RuntimeException with 1.
void ThrowKind(Kind kind, const std::wstring& target) {
    const wchar_t where[] = L"Fake::Call";
    switch (kind) {
    case Kind::AccessViolation: throw AccessViolationException(where, target);
    case Kind::NotFound: throw NotFoundException(where, target);
    case Kind::LinkConnection: throw LinkConnectionException(where, target);
    case Kind::Timeout: throw TimeoutException(where, target, 30000);
    case Kind::Runtime: throw RuntimeException(where, target, 87);
    case Kind::Runtime534: throw RuntimeException(where, target, 534);
    case Kind::InvalidFormat: throw InvalidFormatException(where, target);
    }
    throw RuntimeException(where, target, 1);
}

namespace {
// The first failure with a matching name throws, so later duplicates never matter. Without a match
// it returns and the caller records the call.
void FailIfNamed(const std::vector<Failure>& failures, const std::wstring& name) {
    for (const Failure& failure : failures) {
        if (failure.name == name) {
            ThrowKind(failure.kind, failure.target);
        }
    }
}
}  // namespace

// Always reports membership in a workgroup named WORKGROUP.
DWORD FakeDomainPlatform::GetJoinInformation(std::wstring& name, DWORD& joinStatus) {
    name = L"WORKGROUP";
    joinStatus = NetSetupWorkgroupName;
    return 0;
}

DWORD FakeDomainPlatform::GetComputerName(COMPUTER_NAME_FORMAT kind, std::wstring& name) {
    name = names[kind];
    return 0;
}

// Throws before storing, so a failed rename leaves the stored name unchanged.
DWORD FakeDomainPlatform::SetComputerName(COMPUTER_NAME_FORMAT kind, const std::wstring& name) {
    if (failure) {
        ThrowKind(failure->kind, failure->target);
    }
    names[kind] = name;
    return 0;
}

DWORD FakeDomainPlatform::JoinDomain(const std::wstring&, const wchar_t*, const wchar_t*, DWORD) {
    if (failure) {
        ThrowKind(failure->kind, failure->target);
    }
    return 0;
}

DWORD FakeShares::Enumerate(std::vector<Entry>& shares) {
    shares = current;
    return 0;
}

DWORD FakeShares::Add(SHARE_INFO_502& share) {
    const std::wstring name = share.shi502_netname;
    FailIfNamed(failures, name);
    added.push_back(name);
    return 0;
}

// The "delete " prefix keeps a removal failure apart from an add failure for the same share name.
DWORD FakeShares::Delete(const std::wstring& name) {
    FailIfNamed(failures, L"delete " + name);
    deleted.push_back(name);
    return 0;
}

// Resets listed_, so each enumeration hands out the remembered connections once. EnumResource
// never reads the returned handle.
DWORD FakeConnections::OpenEnum(DWORD, DWORD, DWORD, HANDLE* enumeration) {
    listed_ = false;
    *enumeration = reinterpret_cast<HANDLE>(1);
    return 0;
}

// Lays out all remembered connections in one call. A second call, or an empty list, gives
// ERROR_NO_MORE_ITEMS, and the requested count is not consulted.
DWORD FakeConnections::EnumResource(HANDLE, DWORD* count, void* buffer, DWORD* bufferSize) {
    if (listed_ || remembered.empty()) {
        return ERROR_NO_MORE_ITEMS;
    }
    // The entries, then their texts, as the system lays them out.
    const size_t entries = remembered.size();
    // For example, one entry "W:" with remote \\srv\w needs sizeof(NETRESOURCEW) + (2 + 7 + 2) * 2
    // = sizeof(NETRESOURCEW) + 22 bytes.
    size_t bytes = entries * sizeof(NETRESOURCEW);
    for (const auto& mapping : remembered) {
        bytes += (mapping.first.size() + mapping.second.size() + 2) * sizeof(wchar_t);
    }
    // Too small a buffer gets the size it needs and ERROR_MORE_DATA, and listed_ stays false so
    // the retry is served.
    if (bytes > *bufferSize) {
        *bufferSize = static_cast<DWORD>(bytes);
        return ERROR_MORE_DATA;
    }
    std::memset(buffer, 0, bytes);
    auto* resources = static_cast<NETRESOURCEW*>(buffer);
    // The texts start right after the last NETRESOURCEW in the same buffer.
    auto* text = reinterpret_cast<wchar_t*>(resources + entries);
    // Copies a text with its terminator, moves past it and returns where it starts.
    auto put = [&text](const std::wstring& value) {
        wchar_t* start = text;
        std::memcpy(text, value.c_str(), (value.size() + 1) * sizeof(wchar_t));
        text += value.size() + 1;
        return start;
    };
    for (size_t i = 0; i < entries; ++i) {
        resources[i].dwType = RESOURCETYPE_DISK;
        resources[i].lpLocalName = put(remembered[i].first);
        resources[i].lpRemoteName = put(remembered[i].second);
    }
    *count = static_cast<DWORD>(entries);
    listed_ = true;
    return 0;
}

DWORD FakeConnections::AddConnection(NETRESOURCEW* resource, const wchar_t*, const wchar_t*, DWORD) {
    // A null local name is keyed as an empty string.
    const std::wstring local = resource->lpLocalName ? resource->lpLocalName : L"";
    FailIfNamed(failures, local);
    added.push_back(local);
    return 0;
}

DWORD FakeConnections::CancelConnection(const wchar_t* name, DWORD, BOOL) {
    FailIfNamed(failures, std::wstring(L"cancel ") + name);
    cancelled.push_back(name);
    return 0;
}

DWORD FakeInternetOptions::Set(DWORD, void*, DWORD) {
    if (failure) {
        ThrowKind(failure->kind, failure->target);
    }
    return 0;
}

namespace {
// Reads report no wallpaper and style 0; only SetWallpaper can throw.
class FakeDesktop : public core::ActiveDesktop {
public:
    explicit FakeDesktop(std::optional<Failure> failure) : failure_(std::move(failure)) {}
    HRESULT GetWallpaper(std::wstring& path) override {
        path.clear();
        return S_OK;
    }
    HRESULT GetWallpaperStyle(DWORD& style) override {
        style = 0;
        return S_OK;
    }
    HRESULT SetWallpaper(const std::wstring&) override {
        if (failure_) {
            ThrowKind(failure_->kind, failure_->target);
        }
        return S_OK;
    }
    HRESULT SetWallpaperStyle(DWORD) override { return S_OK; }
    HRESULT ApplyChanges() override { return S_OK; }

private:
    std::optional<Failure> failure_;
};
}  // namespace

// Each desktop the factory makes gets its own copy of the same optional failure.
core::ActiveDesktopFactory FakeActiveDesktop(std::optional<Failure> failure) {
    return [failure](std::unique_ptr<core::ActiveDesktop>& desktop) {
        desktop = std::make_unique<FakeDesktop>(failure);
        return S_OK;
    };
}

void FakeLauncher::Start(const core::CommandLine& commandLine) {
    FailIfNamed(failures, commandLine.GetCommand());
    started.push_back(commandLine.GetCommand());
}

// The save path ends in the tick count. If the key exists, its whole tree is copied there before
// the test changes anything.
SavedUserKey::SavedUserKey(const std::wstring& path)
    : path_(path), savePath_(L"Software\\VelostraEngineTest\\Saved\\" + std::to_wstring(GetTickCount64())) {
    HKEY key = nullptr;
    existed_ = RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (existed_) {
        HKEY save = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, savePath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &save, nullptr);
        RegCopyTreeW(key, nullptr, save);
        RegCloseKey(save);
        RegCloseKey(key);
    }
}

// Clears whatever the test left at the path and, if the key existed, recreates it from the saved
// copy. Last it removes the whole Software\VelostraEngineTest key, saved copy included.
SavedUserKey::~SavedUserKey() {
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
    if (existed_) {
        HKEY key = nullptr;
        HKEY save = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegOpenKeyExW(HKEY_CURRENT_USER, savePath_.c_str(), 0, KEY_READ, &save);
        RegCopyTreeW(save, nullptr, key);
        RegCloseKey(save);
        RegCloseKey(key);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VelostraEngineTest");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VelostraEngineTest");
}

// Reads the file in 4096-byte chunks; existed_ is set only if the file could be opened.
SavedFile::SavedFile(std::wstring path) : path_(std::move(path)) {
    if (FILE* file = _wfopen(path_.c_str(), L"rb")) {
        existed_ = true;
        char buffer[4096];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0) {
            bytes_.append(buffer, read);
        }
        fclose(file);
    }
}

SavedFile::~SavedFile() {
    // Attributes are reset first, so that a file left read-only by a test can still be deleted or
    // rewritten.
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!existed_) {
        // A file that did not exist before is deleted; one that did is written back in full.
        DeleteFileW(path_.c_str());
        return;
    }
    if (FILE* file = _wfopen(path_.c_str(), L"wb")) {
        fwrite(bytes_.data(), 1, bytes_.size(), file);
        fclose(file);
    }
}

namespace {
std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = L"";
    // The buffer stays empty if the call fails.
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}
}  // namespace

SystemHostsFiles::SystemHostsFiles()
    : folder_(core::NetworkDatabaseWorker::GetNetworkDatabasePath()),
      nbtstat_(SystemFolder() + L"\\nbtstat.exe"),
      hosts_(folder_ + L"hosts"),
      lmHosts_(folder_ + L"lmhosts"),
      savedNbtstat_(nbtstat_) {
    // The final FALSE lets the copy overwrite an nbtstat.exe that is already in the system folder.
    CopyFileW((TestProgramDir() + L"\\nbtstat.exe").c_str(), nbtstat_.c_str(), FALSE);
}

void SystemHostsFiles::RemoveNbtstat() { DeleteFileW(nbtstat_.c_str()); }

}  // namespace velostra::test
