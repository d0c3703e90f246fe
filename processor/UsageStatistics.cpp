/*
 * Builds and sends the usage report through a COM WinHttpRequest object driven by IDispatch. The
 * constructor reads the Stats setting and, when it is enabled, hashes the current user's SID into
 * tag_. SetTrigger and SetItems fill in the rest, and each does nothing while disabled. Send posts
 * one form-encoded body synchronously and swallows every exception. Any failure while computing
 * the tag is kept in lastError_ and suppresses the request entirely.
 */
#include "processor/UsageStatistics.h"

#include <httprequestid.h>
#include <oleauto.h>
#include <wincrypt.h>
#include <winhttp.h>
#include <wrl/client.h>

#include <memory>

#include "core/config/Configuration.h"
#include "core/network/Interface.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/plugin/Plugin.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"

#ifndef VELOSTRA_STATS_SERVER
#define VELOSTRA_STATS_SERVER L"https://stats.tanglemoor.com"
#endif

namespace velostra::ui::processor {

namespace {

// {2087C2F4-2CEF-4953-A8AB-66779B670495}
constexpr CLSID kWinHttpRequestClass = {0x2087c2f4, 0x2cef, 0x4953, {0xa8, 0xab, 0x66, 0x77, 0x9b, 0x67, 0x04, 0x95}};
// {016FE2EC-B2C8-45F8-B23B-39E53A75396B}: IWinHttpRequest, reached through its IDispatch.
constexpr IID kWinHttpRequestInterface = {0x016fe2ec, 0xb2c8, 0x45f8, {0xb2, 0x3b, 0x39, 0xe5, 0x3a, 0x75, 0x39, 0x6b}};
// These are the option index passed to the Option property and the setting passed to SetProxy.
constexpr long kOptionEnableRedirects = 6;
constexpr long kProxySettingProxy = 2;

// These traits let UniqueHandle release the CryptoAPI provider and hash on every return path of
// ComputeTag, including the early failures.
struct CryptProviderTraits {
    using pointer = HCRYPTPROV;
    static pointer invalid() noexcept { return 0; }
    static void close(pointer h) noexcept { ::CryptReleaseContext(h, 0); }
};
struct CryptHashTraits {
    using pointer = HCRYPTHASH;
    static pointer invalid() noexcept { return 0; }
    static void close(pointer h) noexcept { ::CryptDestroyHash(h); }
};
// Strings that WinHttpGetIEProxyConfigForCurrentUser hands out.
using GlobalStringTraits = NullHandleTraits<LPWSTR, &::GlobalFree>;

// The BSTR is copied using the string's length and is owned by the VARIANT until Call clears it.
VARIANT Text(const std::wstring& text) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return value;
}

VARIANT Integer(long number) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    return value;
}

VARIANT Boolean(bool flag) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return value;
}

// Calls a method or sets a property of the request object; arguments in
// their natural order. Throws nothing: the HRESULT says how it went.
HRESULT Call(IDispatch* request, DISPID id, WORD flags, std::vector<VARIANT> arguments) {
    // IDispatch::Invoke expects arguments from last to first, so a call written as {a, b, c} is
    // passed as rgvarg {c, b, a}.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS parameters{};
    parameters.rgvarg = reversed.data();
    parameters.cArgs = static_cast<UINT>(reversed.size());
    // A property put must name its value argument DISPID_PROPERTYPUT and gets no result pointer.
    DISPID named = DISPID_PROPERTYPUT;
    if (flags == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &named;
        parameters.cNamedArgs = 1;
    }
    VARIANT result;
    ::VariantInit(&result);
    const HRESULT hr = request->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                       flags == DISPATCH_PROPERTYPUT ? nullptr : &result, nullptr, nullptr);
    ::VariantClear(&result);
    // The reversed copy shares the same BSTR pointers, so only the originals are cleared, each
    // once.
    for (VARIANT& argument : arguments) {
        ::VariantClear(&argument);
    }
    return hr;
}

}  // namespace

std::wstring UsageStatistics::DefaultEndpoint() {
    return std::wstring(VELOSTRA_STATS_SERVER) + L"/velostra/api?op=SendStats&v=20160503";
}

UsageStatistics::UsageStatistics() : UsageStatistics(DefaultEndpoint()) {}

UsageStatistics::UsageStatistics(std::wstring endpoint)
    : endpoint_(std::move(endpoint)), enabled_(VelostraProfile::IsStatsEnabled()) {
    if (enabled_) {
        ComputeTag();
    }
}

// lastError_ starts as ERROR_INVALID_FUNCTION, so a disabled instance never sends. Here it is
// reset to success and is set again by the first step that fails.
void UsageStatistics::ComputeTag() {
    lastError_ = ERROR_SUCCESS;
    try {
        UniqueKernelHandle token;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) {
            lastError_ = ::GetLastError();
            return;
        }
        // The sizing call with no buffer must fail with ERROR_INSUFFICIENT_BUFFER and report the
        // size needed. Success or any other error stops the computation.
        DWORD size = 0;
        if (::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size) ||
            ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            lastError_ = ::GetLastError();
            return;
        }
        std::vector<BYTE> user(size);
        if (!::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) {
            lastError_ = ::GetLastError();
            return;
        }
        // The SID points into the user buffer, so that buffer must outlive sid while it is hashed.
        PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;

        UniqueHandle<CryptProviderTraits> provider;
        UniqueHandle<CryptHashTraits> hash;
        DWORD hashSize = 0;
        // HP_HASHSIZE is written into a DWORD, so length starts at that size. For MD5 the value
        // read afterwards is 16 bytes.
        DWORD length = sizeof(hashSize);
        if (!::CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ||
            !::CryptCreateHash(provider.get(), CALG_MD5, 0, 0, hash.put()) ||
            !::CryptHashData(hash.get(), static_cast<const BYTE*>(sid), ::GetLengthSid(sid), 0) ||
            !::CryptGetHashParam(hash.get(), HP_HASHSIZE, reinterpret_cast<BYTE*>(&hashSize), &length, 0)) {
            lastError_ = ::GetLastError();
            return;
        }
        std::vector<BYTE> value(hashSize);
        length = hashSize;
        if (!::CryptGetHashParam(hash.get(), HP_HASHVAL, value.data(), &length, 0)) {
            lastError_ = ::GetLastError();
            return;
        }
        value.resize(length);
        tag_ = std::move(value);
    } catch (const std::bad_alloc&) {
        lastError_ = ERROR_INSUFFICIENT_BUFFER;
    }
}

void UsageStatistics::SetTrigger(int value) {
    if (enabled_) {
        trigger_ = value;
    }
}

// An item counts as present when its worker pointer is non-null. Adapter types and RAS entries are
// read only when the network interface worker exists.
void UsageStatistics::SetItems(const core::Configuration& configuration) {
    if (!enabled_) {
        return;
    }
    Items items;
    items.networkDatabase = configuration.GetNetworkDatabaseWorker() != nullptr;
    if (core::NetworkInterfaceWorker* network = configuration.GetNetworkInterfaceWorker()) {
        items.networkInterface = true;
        for (const auto& adapter : network->GetInterfaces()) {
            items.interfaceTypes.push_back(adapter->GetInterfaceType());
        }
        items.hasRasEntries = !network->GetRasEntries().empty();
    }
    items.domain = configuration.GetDomainWorker() != nullptr;
    items.sharedResource = configuration.GetSharedResourceWorker() != nullptr;
    items.internetOption = configuration.GetInternetOptionWorker() != nullptr;
    items.networkRedirection = configuration.GetNetworkRedirectionWorker() != nullptr;
    items.printer = configuration.GetPrinterWorker() != nullptr;
    items.desktop = configuration.GetDesktopWorker() != nullptr;
    items.execution = configuration.GetExecutionWorker() != nullptr;
    if (core::VelostraPluginWorker* plugins = configuration.GetVelostraPluginWorker()) {
        for (const auto& plugin : plugins->GetPlugins()) {
            items.pluginIds.push_back(plugin->GetPluginId());
        }
    }
    SetItems(items);
}

void UsageStatistics::SetItems(const Items& items) {
    if (enabled_) {
        items_ = ItemNames(items);
    }
}

// Names come out in a fixed order: database, interface and its subtypes, the seven simple items,
// then plugin ids. Unknown adapter types add nothing, and a repeated type is named twice. For
// example, a WiFi adapter plus a printer gives NetworkInterface, NetworkInterface.WiFi, Printer.
std::vector<std::wstring> UsageStatistics::ItemNames(const Items& items) {
    std::vector<std::wstring> names;
    if (items.networkDatabase) {
        names.emplace_back(L"NetworkDatabase");
    }
    if (items.networkInterface) {
        names.emplace_back(L"NetworkInterface");
        for (const int type : items.interfaceTypes) {
            switch (type) {
            case core::InterfaceType_Ethernet:
                names.emplace_back(L"NetworkInterface.Ethernet");
                break;
            case core::InterfaceType_WiFi:
                names.emplace_back(L"NetworkInterface.WiFi");
                break;
            case core::InterfaceType_MobileBroadband:
                names.emplace_back(L"NetworkInterface.MobileBroadband");
                break;
            default:
                break;
            }
        }
        if (items.hasRasEntries) {
            names.emplace_back(L"NetworkInterface.Ras");
        }
    }
    const std::pair<bool, const wchar_t*> simple[] = {
        {items.domain, L"Domain"},
        {items.sharedResource, L"SharedResource"},
        {items.internetOption, L"InternetOption"},
        {items.networkRedirection, L"NetworkRedirection"},
        {items.printer, L"Printer"},
        {items.desktop, L"Desktop"},
        {items.execution, L"Execution"},
    };
    for (const auto& [present, name] : simple) {
        if (present) {
            names.emplace_back(name);
        }
    }
    names.insert(names.end(), items.pluginIds.begin(), items.pluginIds.end());
    return names;
}

// Each tag byte becomes two uppercase hex digits, and every name is followed by a comma. For
// example, bytes 0x0A 0xFF with Domain and Printer and trigger 0 give
// tag=0AFF&workers=Domain,Printer,&trigger=0.
std::wstring UsageStatistics::BuildBody() const {
    std::wstring body = L"tag=";
    for (const BYTE b : tag_) {
        body += FormatPrintf(L"%02X", b);
    }
    body += L"&workers=";
    for (const std::wstring& name : items_) {
        body += name + L",";
    }
    body += FormatPrintf(L"&trigger=%d", trigger_);
    return body;
}

std::wstring UsageStatistics::BuildUserAgent() {
    return FormatPrintf(L"Velostra %s (%s)", VelostraProfile::GetVersion().c_str(),
                        VelostraProfile::GetIniString(L"Locale").c_str());
}

void UsageStatistics::Send() const noexcept {
    // The report must never change how the restore ends: whatever fails here
    // (WinHTTP is bound only now, on its first call) goes unnoticed.
    try {
        // Dropping every exception here is what lets Send stay noexcept.
        SendRequest();
    } catch (...) {
    }
}

void UsageStatistics::SendRequest() const {
    // A disabled instance, or a tag that failed or was never computed, means no request at all.
    if (!enabled_ || lastError_ != ERROR_SUCCESS) {
        return;
    }
    Microsoft::WRL::ComPtr<IUnknown> object;
    // OleRun puts the object into its running state before its interface is queried. Either
    // failure silently abandons the report.
    if (FAILED(::CoCreateInstance(kWinHttpRequestClass, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&object))) ||
        FAILED(::OleRun(object.Get()))) {
        return;
    }
    Microsoft::WRL::ComPtr<IDispatch> request;
    if (FAILED(object->QueryInterface(kWinHttpRequestInterface, reinterpret_cast<void**>(request.GetAddressOf()))) ||
        !request) {
        return;
    }
    IDispatch* r = request.Get();
    // These are the resolve, connect, send and receive limits in milliseconds, in SetTimeouts'
    // argument order. They sit in a lambda because they are applied twice.
    const auto setTimeouts = [r] {
        Call(r, DISPID_HTTPREQUEST_SETTIMEOUTS, DISPATCH_METHOD,
             {Integer(2000), Integer(2000), Integer(4000), Integer(2000)});
    };
    // With redirects off, only the configured endpoint receives the report. This call's result is
    // ignored.
    Call(r, DISPID_HTTPREQUEST_OPTION, DISPATCH_PROPERTYPUT, {Integer(kOptionEnableRedirects), Boolean(false)});
    setTimeouts();

    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG proxy{};
    // Only an explicit proxy server from the user's Internet settings is applied, and an
    // auto-config URL is freed unused. The handles free each returned string with GlobalFree.
    if (::WinHttpGetIEProxyConfigForCurrentUser(&proxy)) {
        UniqueHandle<GlobalStringTraits> autoConfig(proxy.lpszAutoConfigUrl);
        UniqueHandle<GlobalStringTraits> server(proxy.lpszProxy);
        UniqueHandle<GlobalStringTraits> bypass(proxy.lpszProxyBypass);
        if (server) {
            Call(r, DISPID_HTTPREQUEST_SETPROXY, DISPATCH_METHOD,
                 {Integer(kProxySettingProxy), Text(server.get()), Text(bypass ? bypass.get() : L"")});
        }
    }
    // The final false opens the request synchronously, so Send blocks until a response or a
    // timeout. Open is the only Call whose failure stops the sequence.
    if (FAILED(Call(r, DISPID_HTTPREQUEST_OPEN, DISPATCH_METHOD, {Text(L"POST"), Text(endpoint_), Boolean(false)}))) {
        return;
    }
    // Once more: Wine's request object puts its own defaults back in Open
    // (a 60 s connect, 30 s send and receive), which would hold the exit far
    // longer than these limits allow.
    setTimeouts();
    Call(r, DISPID_HTTPREQUEST_SETREQUESTHEADER, DISPATCH_METHOD, {Text(L"User-Agent"), Text(BuildUserAgent())});
    Call(r, DISPID_HTTPREQUEST_SETREQUESTHEADER, DISPATCH_METHOD,
         {Text(L"Content-Type"), Text(L"application/x-www-form-urlencoded")});
    Call(r, DISPID_HTTPREQUEST_SEND, DISPATCH_METHOD, {Text(BuildBody())});
}

}  // namespace velostra::ui::processor
