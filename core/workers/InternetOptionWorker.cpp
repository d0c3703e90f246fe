/*
 * Reads the current user's LAN proxy settings, WinINet time-outs, dial-up autodial behaviour and
 * start pages into the worker's public fields, and writes those fields back. Reading and applying
 * each run four steps in a fixed order: proxy, time-outs, dial-up, then home pages. Proxy and
 * time-outs go through the injected InternetOptions; dial-up and start pages go through
 * RegistryKey. A failing WinINet call throws RuntimeException, so the steps after it do not run.
 * The public fields are the only state shared between a read and a later apply.
 */
#include "core/workers/InternetOptionWorker.h"

#include <wininet.h>

#include <optional>

#include "foundation/ByteBuffer.h"
#include "foundation/Exception.h"
#include "foundation/RegistryKey.h"
#include "foundation/UniqueHandle.h"

namespace velostra::core {
namespace {

// These are the locations given to RuntimeException, so an error names the public entry point
// rather than the private helper that failed.
const wchar_t kGetWhere[] = L"InternetOptionWorker::OnGetSystemConfiguration";
const wchar_t kSetWhere[] = L"InternetOptionWorker::OnSetSystemConfiguration";

const wchar_t kInternetSettingsKey[] =
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const wchar_t kUserRasAutodialKey[] = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Ras Autodial\\Default";
const wchar_t kMachineRasAutodialKey[] = L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Ras Autodial\\Default";
const wchar_t kRemoteAccessKey[] = L"HKEY_CURRENT_USER\\RemoteAccess";
const wchar_t kInternetExplorerMainKey[] = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";

// These are the three autoDialType values. ApplyDialUpSettings compares against them, so any other
// text is written as autodial disabled.
const wchar_t kDisable[] = L"DISABLE";
const wchar_t kNoNetAutodial[] = L"ENABLE_NO_NET_AUTODIAL";
const wchar_t kAutodial[] = L"ENABLE_AUTODIAL";

// Texts WinINet hands back in a per-connection option list belong to the
// caller, who releases them with GlobalFree.
struct GlobalMemoryTraits {
    using pointer = HGLOBAL;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer memory) noexcept { ::GlobalFree(memory); }
};
using UniqueGlobalMemory = UniqueHandle<GlobalMemoryTraits>;

// These are positions in the per-connection option array. kProxyOptionCount is both the array
// length and the dwOptionCount sent, so it must stay last.
enum ProxyOption { kAutoConfigUrl, kFlags, kProxyServer, kProxyBypass, kProxyOptionCount };

// Each Value is reset before the query, so an entry the call does not fill reads as a null
// pointer. The retry in ReadProxySettings therefore also starts from nulls.
DWORD QueryConnectionOptions(InternetOptions& options, INTERNET_PER_CONN_OPTIONW (&list)[kProxyOptionCount]) {
    for (auto& option : list) {
        option.Value = {};
    }
    INTERNET_PER_CONN_OPTION_LISTW request = {};
    request.dwSize = sizeof request;
    request.pszConnection = nullptr;  // the LAN settings
    request.dwOptionCount = kProxyOptionCount;
    request.pOptions = list;
    // The length is the size of the list structure itself, not the combined size of the options it
    // points to.
    DWORD length = sizeof request;
    return options.Query(INTERNET_OPTION_PER_CONNECTION_OPTION, &request, &length);
}

// A null handle gives empty text. The characters are copied out while the handle still owns the
// memory.
std::wstring TextOf(const UniqueGlobalMemory& text) {
    return text ? std::wstring(static_cast<const wchar_t*>(text.get())) : std::wstring();
}

// Windows keeps these two as REG_BINARY holding the little-endian bytes of a
// DWORD; older setups wrote a REG_DWORD. A missing value gives no answer.
std::optional<DWORD> ReadAutodialFlag(const RegistryKey& key, const wchar_t* name) {
    // A missing value gives nullopt. ReadDialUpSettings treats both flags missing as autodial
    // disabled.
    if (!key.HasValue(name)) {
        return std::nullopt;
    }
    try {
        return key.GetDwordValue(name);
    } catch (const InvalidFormatException&) {
        // This runs when the value is not a DWORD. The bytes are assembled little-endian and only
        // the first four count: 01 00 00 00 gives 1, a single byte 01 also gives 1, and an empty
        // value gives 0.
        const ByteBuffer bytes = key.GetBinaryValue(name);
        DWORD value = 0;
        for (std::uint32_t i = 0; i < bytes.GetSize() && i < sizeof value; ++i) {
            value |= static_cast<DWORD>(bytes.GetData()[i]) << (8 * i);
        }
        return value;
    }
}

// A missing key or a missing value both read as empty text. The key is opened for querying only.
std::wstring ReadStringIfPresent(const wchar_t* keyPath, const wchar_t* name) {
    if (!RegistryKey::Exists(keyPath)) {
        return std::wstring();
    }
    RegistryKey key(keyPath, KEY_QUERY_VALUE);
    return key.HasValue(name) ? key.GetStringValue(name) : std::wstring();
}

// The key is never created here. If it is missing, the write is silently skipped.
void WriteStringIfKeyExists(const wchar_t* keyPath, const wchar_t* name, const std::wstring& value) {
    if (RegistryKey::Exists(keyPath)) {
        RegistryKey key(keyPath, KEY_SET_VALUE);
        key.SetStringValue(name, value);
    }
}

// Empty text is passed as null so WinINet sees no value. The returned pointer is valid only while
// the string lives unchanged.
wchar_t* TextOrNull(std::wstring& text) { return text.empty() ? nullptr : text.data(); }

}  // namespace

// Only a pointer is kept, so the options object must outlive the worker.
InternetOptionWorker::InternetOptionWorker(InternetOptions& options) : options_(&options) {}

void InternetOptionWorker::OnGetSystemConfiguration() {
    ReadProxySettings();
    ReadTimeouts();
    ReadDialUpSettings();
    ReadHomePages();
}

void InternetOptionWorker::OnSetSystemConfiguration() {
    ApplyProxySettings();
    ApplyTimeouts();
    ApplyDialUpSettings();
    ApplyHomePages();
}

void InternetOptionWorker::ReadProxySettings() {
    INTERNET_PER_CONN_OPTIONW list[kProxyOptionCount] = {};
    list[kAutoConfigUrl].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    list[kFlags].dwOption = INTERNET_PER_CONN_FLAGS_UI;
    list[kProxyServer].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    list[kProxyBypass].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;

    DWORD error = QueryConnectionOptions(*options_, list);
    // Only ERROR_INVALID_PARAMETER triggers the retry with the plain flags. Any other error throws
    // at once.
    if (error == ERROR_INVALID_PARAMETER) {
        // Systems before Internet Explorer 8 know only the plain flags.
        list[kFlags].dwOption = INTERNET_PER_CONN_FLAGS;
        error = QueryConnectionOptions(*options_, list);
        if (error != ERROR_SUCCESS) {
            throw RuntimeException(kGetWhere, L"InternetQueryOption(INTERNET_PER_CONN_FLAGS)", error);
        }
    } else if (error != ERROR_SUCCESS) {
        throw RuntimeException(kGetWhere, L"InternetQueryOption(INTERNET_PER_CONN_FLAGS_UI)", error);
    }

    // The three strings are wrapped straight after a successful query, so they are freed on every
    // exit path.
    const UniqueGlobalMemory url(list[kAutoConfigUrl].Value.pszValue);
    const UniqueGlobalMemory server(list[kProxyServer].Value.pszValue);
    const UniqueGlobalMemory bypass(list[kProxyBypass].Value.pszValue);
    const DWORD flags = list[kFlags].Value.dwValue;

    // Each text is kept only when its flag says it is in use. For example, flags DIRECT|PROXY give
    // the server and bypass list, an empty autoConfigUrl and autoDetect 0.
    autoConfigUrl = (flags & PROXY_TYPE_AUTO_PROXY_URL) ? TextOf(url) : std::wstring();
    autoDetect = (flags & PROXY_TYPE_AUTO_DETECT) ? 1 : 0;
    proxyServer.clear();
    proxyBypass.clear();
    if (flags & PROXY_TYPE_PROXY) {
        proxyServer = TextOf(server);
        proxyBypass = TextOf(bypass);
    }
}

// The table pairs each option with the member it fills. A failure throws after earlier members
// have already been updated.
void InternetOptionWorker::ReadTimeouts() {
    const struct {
        DWORD option;
        std::int32_t* value;
    } timeouts[] = {
        {INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout},
        {INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, &receiveTimeout},
        {INTERNET_OPTION_CONTROL_SEND_TIMEOUT, &sendTimeout},
    };
    for (const auto& timeout : timeouts) {
        DWORD value = 0;
        DWORD length = sizeof value;
        const DWORD error = options_->Query(timeout.option, &value, &length);
        if (error != ERROR_SUCCESS) {
            throw RuntimeException(kGetWhere, L"InternetQueryOption", error);
        }
        *timeout.value = static_cast<std::int32_t>(value);
    }
}

void InternetOptionWorker::ReadDialUpSettings() {
    std::optional<DWORD> enableAutodial;
    std::optional<DWORD> noNetAutodial;
    if (RegistryKey::Exists(kInternetSettingsKey)) {
        const RegistryKey key(kInternetSettingsKey, KEY_QUERY_VALUE);
        enableAutodial = ReadAutodialFlag(key, L"EnableAutodial");
        noNetAutodial = ReadAutodialFlag(key, L"NoNetAutodial");
    }

    // The first non-empty name wins, checked in this order: the user's Ras Autodial default, then
    // the machine's, then the RemoteAccess InternetProfile.
    std::wstring connection = ReadStringIfPresent(kUserRasAutodialKey, L"DefaultInternet");
    if (connection.empty()) {
        connection = ReadStringIfPresent(kMachineRasAutodialKey, L"DefaultInternet");
    }
    if (connection.empty()) {
        connection = ReadStringIfPresent(kRemoteAccessKey, L"InternetProfile");
    }

    if (!enableAutodial && !noNetAutodial) {
        autoDialType = kDisable;
        defaultConnection.clear();
        return;
    }
    // A missing flag compares unequal to 1. So EnableAutodial=1 with NoNetAutodial=1 gives
    // ENABLE_NO_NET_AUTODIAL, EnableAutodial=1 alone gives ENABLE_AUTODIAL, and EnableAutodial=0
    // gives DISABLE while still keeping the connection name.
    if (enableAutodial == 1u) {
        autoDialType = noNetAutodial == 1u ? kNoNetAutodial : kAutodial;
    } else {
        autoDialType = kDisable;
    }
    defaultConnection = connection;
}

void InternetOptionWorker::ReadHomePages() {
    // The list is rebuilt on every read. It holds Start Page first when that value exists.
    homePages.clear();
    if (!RegistryKey::Exists(kInternetExplorerMainKey)) {
        return;
    }
    const RegistryKey key(kInternetExplorerMainKey, KEY_QUERY_VALUE);
    if (key.HasValue(L"Start Page")) {
        homePages.push_back(key.GetStringValue(L"Start Page"));
    }
    if (key.HasValue(L"Secondary Start Pages")) {
        // Secondary pages stored as a multi-string have their empty entries dropped. A plain
        // string value raises InvalidFormatException and is read as a single page instead.
        try {
            for (const auto& page : key.GetMultiStringValue(L"Secondary Start Pages")) {
                if (!page.empty()) {
                    homePages.push_back(page);
                }
            }
        } catch (const InvalidFormatException&) {
            const std::wstring page = key.GetStringValue(L"Secondary Start Pages");
            if (!page.empty()) {
                homePages.push_back(page);
            }
        }
    }
}

void InternetOptionWorker::ApplyProxySettings() {
    // The values are copied because TextOrNull needs writable data. These copies outlive the Set
    // call that reads the pointers.
    std::wstring url = autoConfigUrl;
    std::wstring server = proxyServer;
    std::wstring bypass = proxyBypass;

    // DIRECT is always set, and each non-empty setting adds its flag. An empty URL, autoDetect 1
    // and server "proxy:8080" give DIRECT|AUTO_DETECT|PROXY. The plain FLAGS option is written,
    // never FLAGS_UI.
    DWORD flags = PROXY_TYPE_DIRECT;
    if (!url.empty()) {
        flags |= PROXY_TYPE_AUTO_PROXY_URL;
    }
    if (autoDetect == 1) {
        flags |= PROXY_TYPE_AUTO_DETECT;
    }
    if (!server.empty()) {
        flags |= PROXY_TYPE_PROXY;
    }

    INTERNET_PER_CONN_OPTIONW list[kProxyOptionCount] = {};
    list[kAutoConfigUrl].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    list[kAutoConfigUrl].Value.pszValue = TextOrNull(url);
    list[kFlags].dwOption = INTERNET_PER_CONN_FLAGS;
    list[kFlags].Value.dwValue = flags;
    list[kProxyServer].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    list[kProxyServer].Value.pszValue = TextOrNull(server);
    // A bypass list means nothing without a proxy to bypass.
    list[kProxyBypass].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    list[kProxyBypass].Value.pszValue = server.empty() ? nullptr : TextOrNull(bypass);

    INTERNET_PER_CONN_OPTION_LISTW request = {};
    request.dwSize = sizeof request;
    request.pszConnection = nullptr;
    request.dwOptionCount = kProxyOptionCount;
    request.pOptions = list;
    const DWORD error = options_->Set(INTERNET_OPTION_PER_CONNECTION_OPTION, &request, sizeof request);
    // A failure throws before the refresh, so running clients are not notified.
    if (error != ERROR_SUCCESS) {
        throw RuntimeException(kSetWhere, L"InternetSetOption", error);
    }
    // Running WinINet clients pick the change up; whether any listened does not matter.
    options_->Set(INTERNET_OPTION_REFRESH, nullptr, 0);
}

void InternetOptionWorker::ApplyTimeouts() {
    const struct {
        DWORD option;
        std::int32_t value;
    } timeouts[] = {
        {INTERNET_OPTION_CONNECT_TIMEOUT, connectTimeout},
        {INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, receiveTimeout},
        {INTERNET_OPTION_CONTROL_SEND_TIMEOUT, sendTimeout},
    };
    for (const auto& timeout : timeouts) {
        // Only a zero value is skipped. Every other value, negative included, is cast to DWORD and
        // sent.
        if (timeout.value == 0) {
            continue;
        }
        DWORD value = static_cast<DWORD>(timeout.value);
        const DWORD error = options_->Set(timeout.option, &value, sizeof value);
        if (error != ERROR_SUCCESS) {
            throw RuntimeException(kSetWhere, L"InternetSetOption", error);
        }
    }
    // The refresh runs once after all three time-outs, and its result is ignored.
    options_->Set(INTERNET_OPTION_REFRESH, nullptr, 0);
}

void InternetOptionWorker::ApplyDialUpSettings() {
    // The flags are written as REG_DWORD: ENABLE_AUTODIAL gives 1/0, ENABLE_NO_NET_AUTODIAL gives
    // 1/1, anything else gives 0/0. They are written only into an existing Internet Settings key.
    const bool noNet = autoDialType == kNoNetAutodial;
    const bool enable = noNet || autoDialType == kAutodial;
    if (RegistryKey::Exists(kInternetSettingsKey)) {
        RegistryKey key(kInternetSettingsKey, KEY_SET_VALUE);
        key.SetDwordValue(L"EnableAutodial", enable ? 1 : 0);
        key.SetDwordValue(L"NoNetAutodial", noNet ? 1 : 0);
    }
    // An empty name leaves the stored defaults as they are. The machine-wide key is never written.
    if (!defaultConnection.empty()) {
        WriteStringIfKeyExists(kUserRasAutodialKey, L"DefaultInternet", defaultConnection);
        WriteStringIfKeyExists(kRemoteAccessKey, L"InternetProfile", defaultConnection);
    }
}

void InternetOptionWorker::ApplyHomePages() {
    // An empty list leaves the registry untouched. A single page writes an empty secondary list.
    if (homePages.empty()) {
        return;
    }
    RegistryKey key(kInternetExplorerMainKey, KEY_SET_VALUE);
    key.SetStringValue(L"Start Page", homePages.front());
    key.SetMultiStringValue(L"Secondary Start Pages",
                            std::vector<std::wstring>(homePages.begin() + 1, homePages.end()));
}

}  // namespace velostra::core
