/*
 * Tests how InternetOptionWorker reads and applies proxy settings, control time-outs, dial-up
 * behaviour, the default dial-up entry and start pages. Per-connection options and time-outs go
 * through RecordingInternetOptions, which answers queries from its fields and logs every set.
 * Registry parts use the real keys of the current user and local machine. The fixture's
 * RegistryRestorer records the touched values and missing keys in SetUp and puts them back when it
 * is destroyed. RealInternetOptionsTest swaps in a forwarder to the system WinINet and writes the
 * saved proxy list back in TearDown.
 */
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/workers/InternetOptionWorker.h"
#include "foundation/Exception.h"

using velostra::RuntimeException;
using velostra::core::InternetOptions;
using velostra::core::InternetOptionWorker;

namespace {

// Registry keys the worker reads and writes; the tests use these real paths rather than a private
// copy.
const wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const wchar_t kRasAutodial[] = L"Software\\Microsoft\\Ras Autodial\\Default";
const wchar_t kRemoteAccess[] = L"RemoteAccess";
const wchar_t kMain[] = L"Software\\Microsoft\\Internet Explorer\\Main";

// ---------------------------------------------------------------------------
// Registry helpers: the item reads and writes fixed places of the user's
// registry, so the tests use the prefix's real keys and put them back.

struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// The first query only asks for the size; the second fills the buffer, and the resize after it
// keeps just the bytes reported. The key is closed on every path. A missing key, missing value or
// failed query gives nullopt.
std::optional<RawValue> ReadRaw(HKEY root, const wchar_t* subKey, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RawValue value;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        value.bytes.resize(size);
        status = RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size);
        value.bytes.resize(size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// The key is created if missing. ASSERT_EQ in a void helper returns only from this helper, so a
// failed write does not stop the calling test.
void WriteRaw(HKEY root, const wchar_t* subKey, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
}

void WriteDword(HKEY root, const wchar_t* subKey, const wchar_t* name, DWORD value) {
    WriteRaw(root, subKey, name, REG_DWORD, &value, sizeof value);
}

void WriteBinary(HKEY root, const wchar_t* subKey, const wchar_t* name, std::vector<BYTE> bytes) {
    WriteRaw(root, subKey, name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

void WriteString(HKEY root, const wchar_t* subKey, const wchar_t* name, const std::wstring& text) {
    // The size counts the terminating null: a two-character text writes (2 + 1) * 2 = 6 bytes.
    WriteRaw(root, subKey, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Each string is followed by a null, and one more null ends the list: {"a", "b"} becomes a\0b\0\0,
// 5 wide characters or 10 bytes. An empty string in the input produces a double null early, which
// ends the list there when it is read.
void WriteMultiString(HKEY root, const wchar_t* subKey, const wchar_t* name, const std::vector<std::wstring>& texts) {
    std::wstring data;
    for (const auto& text : texts) {
        data += text;
        data.push_back(L'\0');
    }
    data.push_back(L'\0');
    WriteRaw(root, subKey, name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

// A missing key or value is silently ignored.
void DeleteValue(HKEY root, const wchar_t* subKey, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

bool KeyExists(HKEY root, const wchar_t* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Only a REG_DWORD of exactly four bytes counts, so a REG_BINARY left in place reads as nullopt.
// Tests use this to show the worker wrote a DWORD.
std::optional<DWORD> ReadDword(HKEY root, const wchar_t* subKey, const wchar_t* name) {
    const auto raw = ReadRaw(root, subKey, name);
    if (!raw || raw->type != REG_DWORD || raw->bytes.size() != 4) {
        return std::nullopt;
    }
    return *reinterpret_cast<const DWORD*>(raw->bytes.data());
}

// Only REG_SZ counts; the text runs to its first null.
std::optional<std::wstring> ReadString(HKEY root, const wchar_t* subKey, const wchar_t* name) {
    const auto raw = ReadRaw(root, subKey, name);
    if (!raw || raw->type != REG_SZ) {
        return std::nullopt;
    }
    return std::wstring(reinterpret_cast<const wchar_t*>(raw->bytes.data()));
}

// Remembers values and keys and puts them back as they were, removing keys
// that a test created.
class RegistryRestorer {
public:
    // Takes the snapshot now; nullopt records that the value was absent, so the destructor deletes
    // it again.
    void SaveValue(HKEY root, const wchar_t* subKey, const wchar_t* name) {
        values_.push_back({root, subKey, name, ReadRaw(root, subKey, name)});
    }
    // For A\B\C it checks A, then A\B, then A\B\C, and records only the first missing one, since
    // deleting it also removes everything below. If the whole path exists, nothing is recorded.
    void SaveKey(HKEY root, const std::wstring& subKey) {
        // The outermost missing key of the path is the one to remove again.
        std::wstring path;
        for (size_t start = 0; start <= subKey.size();) {
            size_t end = subKey.find(L'\\', start);
            if (end == std::wstring::npos) end = subKey.size();
            path = subKey.substr(0, end);
            if (!KeyExists(root, path.c_str())) {
                createdKeys_.push_back({root, path});
                return;
            }
            start = end + 1;
        }
    }
    // Values are restored newest first, so when one value is saved twice, the earliest snapshot is
    // written last and wins. Created keys are removed afterwards: RegDeleteTreeW empties the key
    // and RegDeleteKeyW removes the key itself.
    ~RegistryRestorer() {
        for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
            if (it->value) {
                WriteRaw(it->root, it->subKey.c_str(), it->name.c_str(), it->value->type, it->value->bytes.data(),
                         static_cast<DWORD>(it->value->bytes.size()));
            } else {
                DeleteValue(it->root, it->subKey.c_str(), it->name.c_str());
            }
        }
        for (const auto& key : createdKeys_) {
            RegDeleteTreeW(key.first, key.second.c_str());
            RegDeleteKeyW(key.first, key.second.c_str());
        }
    }

private:
    struct Saved {
        HKEY root;
        std::wstring subKey;
        std::wstring name;
        std::optional<RawValue> value;
    };
    std::vector<Saved> values_;
    std::vector<std::pair<HKEY, std::wstring>> createdKeys_;
};

// ---------------------------------------------------------------------------
// WinINet stand-in: answers queries from its fields and records every set.

struct ProxyList {
    // Per-connection state the recording object reports; a nullopt text is answered with a null
    // pointer.
    std::optional<std::wstring> url;
    DWORD flags = PROXY_TYPE_DIRECT;
    std::optional<std::wstring> server;
    std::optional<std::wstring> bypass;
};

// Maps a null pointer to nullopt, so a logged set can tell an unsent text from an empty one.
std::optional<std::wstring> TextOf(const wchar_t* text) {
    return text ? std::optional<std::wstring>(text) : std::nullopt;
}

// Copies into GlobalAlloc memory, the way WinINet hands back per-connection texts for the caller
// to release with GlobalFree.
wchar_t* GlobalCopy(const std::optional<std::wstring>& text) {
    if (!text) return nullptr;
    auto* copy = static_cast<wchar_t*>(GlobalAlloc(GMEM_FIXED, (text->size() + 1) * sizeof(wchar_t)));
    wcscpy(copy, text->c_str());
    return copy;
}

class RecordingInternetOptions : public InternetOptions {
public:
    ProxyList current;
    // Initial time-out values that the reading test expects back.
    std::map<DWORD, DWORD> timeouts = {{INTERNET_OPTION_CONNECT_TIMEOUT, 60000},
                                       {INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, 30000},
                                       {INTERNET_OPTION_CONTROL_SEND_TIMEOUT, 45000}};
    std::map<DWORD, DWORD> failQuery;  // per-connection flag option or time-out -> error
    std::map<DWORD, DWORD> failSet;    // option -> error

    // Flags option asked for in each per-connection query, in order; shows the UI flags are asked
    // before the plain flags.
    std::vector<DWORD> flagOptionsAsked;
    std::vector<ProxyList> proxySets;
    std::vector<std::pair<DWORD, DWORD>> timeoutSets;
    std::vector<std::wstring> calls;  // "proxy", "timeout", "refresh" in call order

    // Any option other than the per-connection list is treated as a time-out and answered from
    // failQuery or from timeouts; map::at throws std::out_of_range for an option not in the map.
    // The per-connection list must have four entries for the default connection. Failures are
    // keyed by the second entry, so FLAGS_UI and FLAGS can fail separately, and both are answered
    // from the same flags field.
    DWORD Query(DWORD option, void* buffer, DWORD* length) override {
        if (option != INTERNET_OPTION_PER_CONNECTION_OPTION) {
            if (failQuery.count(option)) return failQuery[option];
            EXPECT_EQ(sizeof(DWORD), *length);
            *static_cast<DWORD*>(buffer) = timeouts.at(option);
            return ERROR_SUCCESS;
        }
        auto* list = static_cast<INTERNET_PER_CONN_OPTION_LISTW*>(buffer);
        EXPECT_EQ(nullptr, list->pszConnection);
        EXPECT_EQ(4u, list->dwOptionCount);
        flagOptionsAsked.push_back(list->pOptions[1].dwOption);
        if (failQuery.count(list->pOptions[1].dwOption)) return failQuery[list->pOptions[1].dwOption];
        for (DWORD i = 0; i < list->dwOptionCount; ++i) {
            auto& option = list->pOptions[i];
            switch (option.dwOption) {
            case INTERNET_PER_CONN_AUTOCONFIG_URL: option.Value.pszValue = GlobalCopy(current.url); break;
            case INTERNET_PER_CONN_FLAGS:
            case INTERNET_PER_CONN_FLAGS_UI: option.Value.dwValue = current.flags; break;
            case INTERNET_PER_CONN_PROXY_SERVER: option.Value.pszValue = GlobalCopy(current.server); break;
            case INTERNET_PER_CONN_PROXY_BYPASS: option.Value.pszValue = GlobalCopy(current.bypass); break;
            default: ADD_FAILURE() << "unexpected option " << option.dwOption;
            }
        }
        return ERROR_SUCCESS;
    }

    // Refresh is logged and succeeds before failSet is checked, so it can never fail here. A proxy
    // set must list URL, flags, server and bypass in that order. Any other option is logged as a
    // time-out.
    DWORD Set(DWORD option, void* buffer, DWORD length) override {
        if (option == INTERNET_OPTION_REFRESH) {
            calls.push_back(L"refresh");
            return ERROR_SUCCESS;
        }
        if (failSet.count(option)) return failSet[option];
        if (option == INTERNET_OPTION_PER_CONNECTION_OPTION) {
            calls.push_back(L"proxy");
            const auto* list = static_cast<const INTERNET_PER_CONN_OPTION_LISTW*>(buffer);
            EXPECT_EQ(sizeof *list, length);
            EXPECT_EQ(nullptr, list->pszConnection);
            EXPECT_EQ(4u, list->dwOptionCount);
            const DWORD order[] = {INTERNET_PER_CONN_AUTOCONFIG_URL, INTERNET_PER_CONN_FLAGS,
                                   INTERNET_PER_CONN_PROXY_SERVER, INTERNET_PER_CONN_PROXY_BYPASS};
            for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(order[i], list->pOptions[i].dwOption);
            proxySets.push_back({TextOf(list->pOptions[0].Value.pszValue), list->pOptions[1].Value.dwValue,
                                 TextOf(list->pOptions[2].Value.pszValue), TextOf(list->pOptions[3].Value.pszValue)});
            return ERROR_SUCCESS;
        }
        calls.push_back(L"timeout");
        EXPECT_EQ(sizeof(DWORD), length);
        timeoutSets.emplace_back(option, *static_cast<const DWORD*>(buffer));
        return ERROR_SUCCESS;
    }
};

// Every test may change the item's registry places; all of them go back.
class InternetOptionWorkerTest : public testing::Test {
protected:
    // Every touched key and value is saved before anything changes, so the restorer sees the state
    // from before the test. The settings key is then created and the dial-up values deleted, so
    // each test starts with them absent; the start pages are saved but left as they are.
    void SetUp() override {
        restorer_.SaveKey(HKEY_CURRENT_USER, kInternetSettings);
        restorer_.SaveValue(HKEY_CURRENT_USER, kInternetSettings, L"EnableAutodial");
        restorer_.SaveValue(HKEY_CURRENT_USER, kInternetSettings, L"NoNetAutodial");
        restorer_.SaveKey(HKEY_CURRENT_USER, kRasAutodial);
        restorer_.SaveValue(HKEY_CURRENT_USER, kRasAutodial, L"DefaultInternet");
        restorer_.SaveKey(HKEY_LOCAL_MACHINE, kRasAutodial);
        restorer_.SaveValue(HKEY_LOCAL_MACHINE, kRasAutodial, L"DefaultInternet");
        restorer_.SaveKey(HKEY_CURRENT_USER, kRemoteAccess);
        restorer_.SaveValue(HKEY_CURRENT_USER, kRemoteAccess, L"InternetProfile");
        restorer_.SaveKey(HKEY_CURRENT_USER, kMain);
        restorer_.SaveValue(HKEY_CURRENT_USER, kMain, L"Start Page");
        restorer_.SaveValue(HKEY_CURRENT_USER, kMain, L"Secondary Start Pages");

        // A known starting point: the settings key exists, no dial-up data anywhere.
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_READ,
                                                 nullptr, &key, nullptr));
        RegCloseKey(key);
        DeleteValue(HKEY_CURRENT_USER, kInternetSettings, L"EnableAutodial");
        DeleteValue(HKEY_CURRENT_USER, kInternetSettings, L"NoNetAutodial");
        DeleteValue(HKEY_CURRENT_USER, kRasAutodial, L"DefaultInternet");
        DeleteValue(HKEY_LOCAL_MACHINE, kRasAutodial, L"DefaultInternet");
        DeleteValue(HKEY_CURRENT_USER, kRemoteAccess, L"InternetProfile");
    }

    // Shared with derived fixtures, which add their own values to save.
    RegistryRestorer restorer_;
    RecordingInternetOptions wininet_;
};

// ----------------------------------------------------------------- reading

TEST_F(InternetOptionWorkerTest, ReadsProxySettingsAccordingToTheFlags) {
    struct Case {
        DWORD flags;
        std::optional<std::wstring> url, server, bypass;
        std::wstring wantUrl;
        int wantDetect;
        std::wstring wantServer, wantBypass;
    } cases[] = {
        // Texts that the flags do not switch on are not taken.
        {PROXY_TYPE_DIRECT, L"http://cfg/a.pac", L"p:80", L"<local>", L"", 0, L"", L""},
        {PROXY_TYPE_DIRECT | PROXY_TYPE_AUTO_DETECT, std::nullopt, std::nullopt, std::nullopt, L"", 1, L"", L""},
        {PROXY_TYPE_AUTO_PROXY_URL, L"http://cfg/a.pac", std::nullopt, std::nullopt, L"http://cfg/a.pac", 0, L"", L""},
        {PROXY_TYPE_AUTO_PROXY_URL, std::nullopt, std::nullopt, std::nullopt, L"", 0, L"", L""},
        {PROXY_TYPE_PROXY, std::nullopt, L"a:80;b:81", L"<local>;*.corp", L"", 0, L"a:80;b:81", L"<local>;*.corp"},
        {PROXY_TYPE_PROXY, std::nullopt, L"a:80", std::nullopt, L"", 0, L"a:80", L""},
        {PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY | PROXY_TYPE_AUTO_PROXY_URL | PROXY_TYPE_AUTO_DETECT, L"u", L"s", L"b",
         L"u", 1, L"s", L"b"},
    };
    // The text fields are preset to "stale", so each expected empty result shows the read
    // overwrites them. With only the DIRECT flag, a URL, server and bypass that are present are
    // still ignored. AUTO_PROXY_URL without a URL yields "".
    for (const auto& c : cases) {
        wininet_.current = {c.url, c.flags, c.server, c.bypass};
        InternetOptionWorker worker(wininet_);
        worker.autoConfigUrl = worker.proxyServer = worker.proxyBypass = L"stale";
        worker.OnGetSystemConfiguration();
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        EXPECT_EQ(c.wantUrl, worker.GetAutoConfigUrl());
        EXPECT_EQ(c.wantDetect, worker.autoDetect);
        EXPECT_EQ(c.wantServer, worker.GetProxyServer());
        EXPECT_EQ(c.wantBypass, worker.GetProxyBypass());
    }
}

// A UI-flags query refused with invalid parameter makes the worker ask the plain flags, and the
// proxy server is still taken from that reply.
TEST_F(InternetOptionWorkerTest, AsksTheUserInterfaceFlagsFirstAndFallsBackOnlyOnInvalidParameter) {
    wininet_.current = {std::nullopt, PROXY_TYPE_PROXY, L"p:8080", std::nullopt};
    wininet_.failQuery[INTERNET_PER_CONN_FLAGS_UI] = ERROR_INVALID_PARAMETER;
    InternetOptionWorker worker(wininet_);
    worker.OnGetSystemConfiguration();
    EXPECT_EQ((std::vector<DWORD>{INTERNET_PER_CONN_FLAGS_UI, INTERNET_PER_CONN_FLAGS}), wininet_.flagOptionsAsked);
    EXPECT_EQ(L"p:8080", worker.proxyServer);

    struct Case {
        DWORD uiError, plainError, wantCode;
        const wchar_t* wantText;
    } failures[] = {
        {ERROR_ACCESS_DENIED, 0, ERROR_ACCESS_DENIED,
         L"InternetOptionWorker::OnGetSystemConfiguration: [0x5 InternetQueryOption(INTERNET_PER_CONN_FLAGS_UI)]"},
        {ERROR_INVALID_PARAMETER, ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY,
         L"InternetOptionWorker::OnGetSystemConfiguration: [0x8 InternetQueryOption(INTERNET_PER_CONN_FLAGS)]"},
    };
    // Any other UI-flags error is thrown at once with its code (0x5). After an invalid-parameter
    // refusal, a failing plain-flags query throws that query's code (0x8) and label.
    for (const auto& c : failures) {
        RecordingInternetOptions failing;
        failing.failQuery[INTERNET_PER_CONN_FLAGS_UI] = c.uiError;
        if (c.plainError) failing.failQuery[INTERNET_PER_CONN_FLAGS] = c.plainError;
        InternetOptionWorker failingWorker(failing);
        try {
            failingWorker.OnGetSystemConfiguration();
            ADD_FAILURE() << "no exception";
        } catch (const RuntimeException& e) {
            EXPECT_EQ(c.wantCode, e.GetErrorCode());
            EXPECT_EQ(0u, e.GetMessageText().find(c.wantText)) << e.GetMessageText();
        }
    }
}

TEST_F(InternetOptionWorkerTest, ReadsTheThreeTimeoutsAndFailsOnAnyOfThem) {
    InternetOptionWorker worker(wininet_);
    worker.OnGetSystemConfiguration();
    EXPECT_EQ(60000, worker.connectTimeout);
    EXPECT_EQ(30000, worker.receiveTimeout);
    EXPECT_EQ(45000, worker.sendTimeout);

    // 12018 shows as 0x2ef2. The message names InternetQueryOption without the option, and the
    // first two time-outs had been read successfully.
    wininet_.failQuery[INTERNET_OPTION_CONTROL_SEND_TIMEOUT] = 12018;
    try {
        worker.OnGetSystemConfiguration();
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(12018u, e.GetErrorCode());
        EXPECT_EQ(0u, e.GetMessageText().find(
                          L"InternetOptionWorker::OnGetSystemConfiguration: [0x2ef2 InternetQueryOption]"));
    }
}

TEST_F(InternetOptionWorkerTest, ReadsTheDialUpBehaviourFromEitherValueType) {
    struct Case {
        const char* name;
        std::optional<std::vector<BYTE>> enableBinary;
        std::optional<DWORD> enableDword;
        std::optional<DWORD> noNetDword;
        std::optional<std::vector<BYTE>> noNetBinary;
        const wchar_t* want;
    } cases[] = {
        {"dword 1 and 1", std::nullopt, 1u, 1u, std::nullopt, L"ENABLE_NO_NET_AUTODIAL"},
        {"dword 1 and 0", std::nullopt, 1u, 0u, std::nullopt, L"ENABLE_AUTODIAL"},
        {"dword 1 alone", std::nullopt, 1u, std::nullopt, std::nullopt, L"ENABLE_AUTODIAL"},
        {"dword 0 and 1", std::nullopt, 0u, 1u, std::nullopt, L"DISABLE"},
        // Windows stores both as the little-endian bytes of a DWORD.
        {"binary 01 00 00 00", std::vector<BYTE>{1, 0, 0, 0}, std::nullopt, std::nullopt,
         std::vector<BYTE>{1, 0, 0, 0}, L"ENABLE_NO_NET_AUTODIAL"},
        {"binary enable only", std::vector<BYTE>{1, 0, 0, 0}, std::nullopt, std::nullopt,
         std::vector<BYTE>{0, 0, 0, 0}, L"ENABLE_AUTODIAL"},
        {"binary 00 00 00 01 is 16777216", std::vector<BYTE>{0, 0, 0, 1}, std::nullopt, std::nullopt, std::nullopt,
         L"DISABLE"},
        {"binary shorter than a DWORD", std::vector<BYTE>{1}, std::nullopt, std::nullopt, std::nullopt,
         L"ENABLE_AUTODIAL"},
        {"binary longer than a DWORD", std::vector<BYTE>{1, 0, 0, 0, 7, 7}, std::nullopt, std::nullopt, std::nullopt,
         L"ENABLE_AUTODIAL"},
    };
    // The default entry is written once for all cases; each case deletes both values and writes
    // only the ones it gives. Enable 1 with NoNet 1 gives ENABLE_NO_NET_AUTODIAL. NoNet 0 or
    // absent gives ENABLE_AUTODIAL, and Enable 0 gives DISABLE. Binary bytes are read
    // little-endian, so {0,0,0,1} is 16777216, not 1. A one-byte {1} and a six-byte value starting
    // 1,0,0,0 both count as enabled.
    WriteString(HKEY_CURRENT_USER, kRasAutodial, L"DefaultInternet", L"Office VPN");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteValue(HKEY_CURRENT_USER, kInternetSettings, L"EnableAutodial");
        DeleteValue(HKEY_CURRENT_USER, kInternetSettings, L"NoNetAutodial");
        if (c.enableBinary) WriteBinary(HKEY_CURRENT_USER, kInternetSettings, L"EnableAutodial", *c.enableBinary);
        if (c.enableDword) WriteDword(HKEY_CURRENT_USER, kInternetSettings, L"EnableAutodial", *c.enableDword);
        if (c.noNetBinary) WriteBinary(HKEY_CURRENT_USER, kInternetSettings, L"NoNetAutodial", *c.noNetBinary);
        if (c.noNetDword) WriteDword(HKEY_CURRENT_USER, kInternetSettings, L"NoNetAutodial", *c.noNetDword);
        InternetOptionWorker worker(wininet_);
        worker.OnGetSystemConfiguration();
        EXPECT_EQ(c.want, worker.GetAutoDialType());
        EXPECT_EQ(L"Office VPN", worker.GetDefaultConnection());
    }
}

// With neither dial-up value the type reads DISABLE and the default entry is cleared to "", even
// though a stored one exists.
TEST_F(InternetOptionWorkerTest, WithoutDialUpValuesCapturesNoDefaultEntryEvenWhenOneIsStored) {
    WriteString(HKEY_CURRENT_USER, kRasAutodial, L"DefaultInternet", L"Office VPN");
    InternetOptionWorker worker(wininet_);
    worker.autoDialType = L"ENABLE_AUTODIAL";
    worker.defaultConnection = L"stale";
    worker.OnGetSystemConfiguration();
    EXPECT_EQ(L"DISABLE", worker.GetAutoDialType());
    EXPECT_EQ(L"", worker.GetDefaultConnection());
}

// EnableAutodial exists (0), so the default entry is read even though dialing is disabled. The
// RemoteAccess profile is used alone, then the machine's RasAutodial entry overrides it, then the
// user's overrides both.
TEST_F(InternetOptionWorkerTest, TakesTheDefaultEntryFromTheFirstPlaceThatHasOne) {
    WriteDword(HKEY_CURRENT_USER, kInternetSettings, L"EnableAutodial", 0);
    WriteString(HKEY_CURRENT_USER, kRemoteAccess, L"InternetProfile", L"profile");
    InternetOptionWorker worker(wininet_);
    worker.OnGetSystemConfiguration();
    EXPECT_EQ(L"profile", worker.defaultConnection);

    WriteString(HKEY_LOCAL_MACHINE, kRasAutodial, L"DefaultInternet", L"machine");
    worker.OnGetSystemConfiguration();
    EXPECT_EQ(L"machine", worker.defaultConnection);

    WriteString(HKEY_CURRENT_USER, kRasAutodial, L"DefaultInternet", L"user");
    worker.OnGetSystemConfiguration();
    EXPECT_EQ(L"user", worker.defaultConnection);
}

// The start page comes first, then the secondary pages in stored order.
TEST_F(InternetOptionWorkerTest, ReadsTheStartPagesInOrderSkippingEmptyOnes) {
    WriteString(HKEY_CURRENT_USER, kMain, L"Start Page", L"http://one/");
    WriteMultiString(HKEY_CURRENT_USER, kMain, L"Secondary Start Pages", {L"http://two/", L"", L"http://three/"});
    InternetOptionWorker worker(wininet_);
    worker.OnGetSystemConfiguration();
    // The registry's list ends at its first empty string.
    EXPECT_EQ((std::vector<std::wstring>{L"http://one/", L"http://two/"}), worker.homePages);

    // A secondary page kept as a plain string still counts.
    WriteString(HKEY_CURRENT_USER, kMain, L"Secondary Start Pages", L"http://plain/");
    worker.OnGetSystemConfiguration();
    EXPECT_EQ((std::vector<std::wstring>{L"http://one/", L"http://plain/"}), worker.homePages);

    DeleteValue(HKEY_CURRENT_USER, kMain, L"Start Page");
    WriteString(HKEY_CURRENT_USER, kMain, L"Secondary Start Pages", L"");
    worker.OnGetSystemConfiguration();
    EXPECT_TRUE(worker.homePages.empty());
}

// ---------------------------------------------------------------- applying

TEST_F(InternetOptionWorkerTest, AppliesTheProxyListWithFlagsMadeFromTheFields) {
    struct Case {
        std::wstring url;
        int detect;
        std::wstring server, bypass;
        ProxyList want;
    } cases[] = {
        {L"", 0, L"", L"", {std::nullopt, PROXY_TYPE_DIRECT, std::nullopt, std::nullopt}},
        {L"", 1, L"", L"", {std::nullopt, PROXY_TYPE_DIRECT | PROXY_TYPE_AUTO_DETECT, std::nullopt, std::nullopt}},
        {L"http://cfg/a.pac", 0, L"", L"",
         {L"http://cfg/a.pac", PROXY_TYPE_DIRECT | PROXY_TYPE_AUTO_PROXY_URL, std::nullopt, std::nullopt}},
        {L"", 0, L"p:80", L"<local>", {std::nullopt, PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"p:80", L"<local>"}},
        // A bypass list without a proxy server is not sent.
        {L"", 0, L"", L"<local>", {std::nullopt, PROXY_TYPE_DIRECT, std::nullopt, std::nullopt}},
        // Only the value 1 means automatic detection.
        {L"", 2, L"", L"", {std::nullopt, PROXY_TYPE_DIRECT, std::nullopt, std::nullopt}},
    };
    // A fresh recording object per case means exactly one proxy set is logged. DIRECT is always
    // among the flags, and server and bypass are sent only together with a non-empty server.
    for (const auto& c : cases) {
        RecordingInternetOptions wininet;
        InternetOptionWorker worker(wininet);
        worker.autoConfigUrl = c.url;
        worker.autoDetect = c.detect;
        worker.proxyServer = c.server;
        worker.proxyBypass = c.bypass;
        worker.OnSetSystemConfiguration();
        ASSERT_EQ(1u, wininet.proxySets.size());
        const auto& got = wininet.proxySets[0];
        SCOPED_TRACE(testing::Message() << "server '" << std::string(c.server.begin(), c.server.end()) << "'");
        EXPECT_EQ(c.want.url, got.url);
        EXPECT_EQ(c.want.flags, got.flags);
        EXPECT_EQ(c.want.server, got.server);
        EXPECT_EQ(c.want.bypass, got.bypass);
    }
}

TEST_F(InternetOptionWorkerTest, AppliesEveryTimeoutButZeroAndRefreshesAfterEachStep) {
    InternetOptionWorker worker(wininet_);
    worker.connectTimeout = 0;  // 0 is never applied; the default -1 is
    worker.OnSetSystemConfiguration();
    // The other two time-outs keep their default -1, sent as 0xFFFFFFFF. The log shows the order:
    // proxy list, refresh, the time-outs, refresh.
    EXPECT_EQ((std::vector<std::pair<DWORD, DWORD>>{{INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, 0xFFFFFFFFu},
                                                    {INTERNET_OPTION_CONTROL_SEND_TIMEOUT, 0xFFFFFFFFu}}),
              wininet_.timeoutSets);
    EXPECT_EQ((std::vector<std::wstring>{L"proxy", L"refresh", L"timeout", L"timeout", L"refresh"}), wininet_.calls);

    RecordingInternetOptions second;
    InternetOptionWorker other(second);
    // Here receive is 0 and skipped, while connect 5000 and send 7000 are applied in that order.
    other.connectTimeout = 5000;
    other.receiveTimeout = 0;
    other.sendTimeout = 7000;
    other.OnSetSystemConfiguration();
    EXPECT_EQ((std::vector<std::pair<DWORD, DWORD>>{{INTERNET_OPTION_CONNECT_TIMEOUT, 5000u},
                                                    {INTERNET_OPTION_CONTROL_SEND_TIMEOUT, 7000u}}),
              second.timeoutSets);
}

// Both a failing proxy set and a failing time-out set stop the apply with code 5 and the
// InternetSetOption label.
TEST_F(InternetOptionWorkerTest, AFailedSetStopsTheItemWithTheSystemsCode) {
    const DWORD options[] = {INTERNET_OPTION_PER_CONNECTION_OPTION, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT};
    for (DWORD option : options) {
        RecordingInternetOptions wininet;
        wininet.failSet[option] = ERROR_ACCESS_DENIED;
        InternetOptionWorker worker(wininet);
        // A dial-up type is set so the registry step would write EnableAutodial if it were
        // reached.
        worker.autoDialType = L"ENABLE_AUTODIAL";
        try {
            worker.OnSetSystemConfiguration();
            ADD_FAILURE() << "no exception for option " << option;
        } catch (const RuntimeException& e) {
            EXPECT_EQ(5u, e.GetErrorCode());
            EXPECT_EQ(0u, e.GetMessageText().find(L"InternetOptionWorker::OnSetSystemConfiguration: [0x5 InternetSetOption]"));
        }
        // The registry part comes later and was not reached.
        EXPECT_FALSE(ReadDword(HKEY_CURRENT_USER, kInternetSettings, L"EnableAutodial").has_value());
    }
}

TEST_F(InternetOptionWorkerTest, WritesTheDialUpBehaviourAsDwords) {
    struct Case {
        const wchar_t* type;
        DWORD enable, noNet;
    } cases[] = {
        {L"DISABLE", 0, 0},
        {L"ENABLE_AUTODIAL", 1, 0},
        {L"ENABLE_NO_NET_AUTODIAL", 1, 1},
        {L"enable_autodial", 0, 0},  // only the exact words count
    };
    WriteString(HKEY_CURRENT_USER, kRasAutodial, L"DefaultInternet", L"kept");
    for (const auto& c : cases) {
        // A REG_BINARY is written before each case, so ReadDword succeeds only if the worker
        // replaced it with a REG_DWORD.
        WriteBinary(HKEY_CURRENT_USER, kInternetSettings, L"EnableAutodial", {9, 9, 9, 9});
        InternetOptionWorker worker(wininet_);
        worker.autoDialType = c.type;
        worker.OnSetSystemConfiguration();
        EXPECT_EQ(c.enable, ReadDword(HKEY_CURRENT_USER, kInternetSettings, L"EnableAutodial"));
        EXPECT_EQ(c.noNet, ReadDword(HKEY_CURRENT_USER, kInternetSettings, L"NoNetAutodial"));
    }
    // An empty default connection leaves the stored one alone.
    EXPECT_EQ(L"kept", ReadString(HKEY_CURRENT_USER, kRasAutodial, L"DefaultInternet"));
}

TEST_F(InternetOptionWorkerTest, WritesTheDefaultEntryOnlyWhereItsKeyExists) {
    // RemoteAccess is removed so the worker has to skip it; only the user's RasAutodial entry is
    // written.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRemoteAccess);
    RegDeleteKeyW(HKEY_CURRENT_USER, kRemoteAccess);
    WriteString(HKEY_CURRENT_USER, kRasAutodial, L"DefaultInternet", L"old");
    InternetOptionWorker worker(wininet_);
    worker.autoDialType = L"ENABLE_AUTODIAL";
    worker.defaultConnection = L"Office VPN";
    worker.OnSetSystemConfiguration();
    EXPECT_EQ(L"Office VPN", ReadString(HKEY_CURRENT_USER, kRasAutodial, L"DefaultInternet"));
    // The worker did not create the missing key.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kRemoteAccess));

    // With the key present, the same apply now also updates InternetProfile.
    WriteString(HKEY_CURRENT_USER, kRemoteAccess, L"InternetProfile", L"old");
    worker.OnSetSystemConfiguration();
    EXPECT_EQ(L"Office VPN", ReadString(HKEY_CURRENT_USER, kRemoteAccess, L"InternetProfile"));

    // What was written reads back the same.
    InternetOptionWorker reader(wininet_);
    reader.OnGetSystemConfiguration();
    EXPECT_EQ(L"ENABLE_AUTODIAL", reader.GetAutoDialType());
    EXPECT_EQ(L"Office VPN", reader.GetDefaultConnection());
}

TEST_F(InternetOptionWorkerTest, WritesTheStartPagesAndReadsThemBack) {
    const std::vector<std::vector<std::wstring>> lists = {
        {L"http://one/", L"http://two/", L"http://three/"},
        {L"http://only/"},
    };
    // A separate reader shows every written list comes back unchanged and in order.
    for (const auto& pages : lists) {
        InternetOptionWorker worker(wininet_);
        worker.homePages = pages;
        worker.OnSetSystemConfiguration();
        InternetOptionWorker reader(wininet_);
        reader.OnGetSystemConfiguration();
        EXPECT_EQ(pages, reader.homePages);
    }
    // One page leaves an empty multi-string behind, not the old secondary pages.
    const auto secondary = ReadRaw(HKEY_CURRENT_USER, kMain, L"Secondary Start Pages");
    ASSERT_TRUE(secondary.has_value());
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), secondary->type);
    // Four bytes are two wide nulls: an empty multi-string with no pages.
    EXPECT_EQ((std::vector<BYTE>{0, 0, 0, 0}), secondary->bytes);

    // No pages: nothing is written.
    InternetOptionWorker empty(wininet_);
    // Empty homePages writes nothing, so Start Page keeps the last list's page.
    empty.OnSetSystemConfiguration();
    EXPECT_EQ(L"http://only/", ReadString(HKEY_CURRENT_USER, kMain, L"Start Page"));
}

// ------------------------------------------------------ the real WinINet

// Forwards to the real WinINet; only the two control time-outs, which this
// platform cannot answer, come from here.
class RealProxyOptions : public InternetOptions {
public:
    // Both control time-outs are answered with 30000; every other query and every set goes to the
    // system options.
    DWORD Query(DWORD option, void* buffer, DWORD* length) override {
        if (option == INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT || option == INTERNET_OPTION_CONTROL_SEND_TIMEOUT) {
            *static_cast<DWORD*>(buffer) = 30000;
            return ERROR_SUCCESS;
        }
        return InternetOptions::System().Query(option, buffer, length);
    }
    DWORD Set(DWORD option, void* buffer, DWORD length) override {
        return InternetOptions::System().Set(option, buffer, length);
    }
};

class RealInternetOptionsTest : public InternetOptionWorkerTest {
protected:
    // Also saves the four registry values behind the LAN settings and the current proxy list read
    // through the real WinINet.
    void SetUp() override {
        InternetOptionWorkerTest::SetUp();
        // WinINet keeps the LAN settings in these values; they go back exactly.
        for (const wchar_t* name : {L"ProxyEnable", L"ProxyServer", L"ProxyOverride", L"AutoConfigURL"}) {
            restorer_.SaveValue(HKEY_CURRENT_USER, kInternetSettings, name);
        }
        saved_ = Query();
    }
    // Rebuilds the saved list in the same order and writes it back through WinINet. TearDown runs
    // before the members are destroyed, so the restorer still rewrites the four registry values
    // afterwards.
    void TearDown() override {
        INTERNET_PER_CONN_OPTIONW options[4] = {};
        options[0].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
        // The pointers refer to saved_, a fixture member that outlives this call.
        options[0].Value.pszValue = saved_.url ? saved_.url->data() : nullptr;
        options[1].dwOption = INTERNET_PER_CONN_FLAGS;
        options[1].Value.dwValue = saved_.flags;
        options[2].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
        options[2].Value.pszValue = saved_.server ? saved_.server->data() : nullptr;
        options[3].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
        options[3].Value.pszValue = saved_.bypass ? saved_.bypass->data() : nullptr;
        // Fields in order: structure size, null connection name for the LAN settings, four
        // options, no error index, the option array.
        INTERNET_PER_CONN_OPTION_LISTW list = {sizeof list, nullptr, 4, 0, options};
        EXPECT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof list));
    }

    static ProxyList Query() {
        INTERNET_PER_CONN_OPTIONW options[4] = {};
        options[0].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
        options[1].dwOption = INTERNET_PER_CONN_FLAGS;
        options[2].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
        options[3].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
        INTERNET_PER_CONN_OPTION_LISTW list = {sizeof list, nullptr, 4, 0, options};
        DWORD length = sizeof list;
        EXPECT_TRUE(InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &length));
        ProxyList result{TextOf(options[0].Value.pszValue), options[1].Value.dwValue, TextOf(options[2].Value.pszValue),
                         TextOf(options[3].Value.pszValue)};
        // Entry 1 holds a DWORD, not a text, so only the three text entries are freed after
        // copying.
        for (int i : {0, 2, 3}) GlobalFree(options[i].Value.pszValue);
        return result;
    }

    ProxyList saved_;
    RealProxyOptions real_;
};

TEST_F(RealInternetOptionsTest, ProxyServerRoundTripsAndClears) {
    InternetOptionWorker worker(real_);
    worker.autoDetect = 0;
    worker.proxyServer = L"proxy.velostra.test:8080";
    worker.proxyBypass = L"<local>";
    // All time-outs are 0, so none reaches the real WinINet; only the proxy list is set.
    worker.connectTimeout = worker.receiveTimeout = worker.sendTimeout = 0;
    worker.OnSetSystemConfiguration();

    InternetOptionWorker reader(real_);
    reader.OnGetSystemConfiguration();  // the platform rejects the UI flags, so this takes the fallback
    EXPECT_EQ(L"proxy.velostra.test:8080", reader.GetProxyServer());
    EXPECT_EQ(L"", reader.GetAutoConfigUrl());

    // With an empty server, neither server nor bypass is sent, so both read back empty.
    worker.proxyServer.clear();
    worker.OnSetSystemConfiguration();
    reader.OnGetSystemConfiguration();
    EXPECT_EQ(L"", reader.GetProxyServer());
    EXPECT_EQ(L"", reader.GetProxyBypass());
}

TEST_F(RealInternetOptionsTest, ATimeoutThePlatformCannotReportFailsTheCapture) {
    // This platform answers the connect time-out but not the control ones (12018).
    InternetOptionWorker worker;
    try {
        worker.OnGetSystemConfiguration();
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE), e.GetErrorCode());
        EXPECT_NE(std::wstring::npos, e.GetMessageText().find(L"[0x2ef2 InternetQueryOption]"));
    }
}

}  // namespace
