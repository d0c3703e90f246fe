#include "core/network/IPAddress.h"

#include <inaddr.h>

#include "foundation/Exception.h"
#include "foundation/NtdllModule.h"
#include "foundation/StringUtil.h"

namespace velostra::core {

namespace {

using Ipv4StringToAddress = LONG(WINAPI*)(PCWSTR text, BOOLEAN strict, PCWSTR* terminator, IN_ADDR* address);
using Ipv6StringToAddress = LONG(WINAPI*)(PCWSTR text, PCWSTR* terminator, IN6_ADDR* address);
using Ipv4AddressToString = PWSTR(WINAPI*)(const IN_ADDR* address, PWSTR text);
using Ipv6AddressToString = PWSTR(WINAPI*)(const IN6_ADDR* address, PWSTR text);

// The status we report when the routine accepted only the front of the text.
constexpr LONG kStatusInvalidParameter = static_cast<LONG>(0xC000000DL);

// The native routines are looked up on every call: ntdll is loaded once for
// the process, and a routine this system lacks becomes an ordinary error.
template <typename Function>
Function FindRoutine(const char* name, const wchar_t* where) {
    FARPROC routine = ::GetProcAddress(NtdllModule::Get(), name);
    if (routine == nullptr) {
        throw RuntimeException(where, FormatPrintf(L"GetProcAddress(%hs)", name), ::GetLastError());
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(routine));
}

// The routines stop at the first character that cannot belong to an address
// and report success for what came before it. A stored text such as
// "10.0.0.1 10.0.0.2" or "1::2::3" would then silently become another
// address, so anything left over (an embedded zero included) counts as a
// refusal.
LONG RefuseRest(LONG status, const std::wstring& text, PCWSTR terminator) {
    if (status == 0 && terminator != text.c_str() + text.size()) {
        return kStatusInvalidParameter;
    }
    return status;
}

}  // namespace

std::uint32_t IPAddress::ConvertFromIpv4String(const std::wstring& text) {
    static const wchar_t kWhere[] = L"IPAddress::ConvertFromIpv4String";
    auto parse = FindRoutine<Ipv4StringToAddress>("RtlIpv4StringToAddressW", kWhere);
    IN_ADDR address{};
    PCWSTR terminator = nullptr;
    LONG status = parse(text.c_str(), TRUE, &terminator, &address);
    status = RefuseRest(status, text, terminator);
    if (status != 0) {
        throw RuntimeException(kWhere, FormatPrintf(L"RtlIpv4StringToAddressW(%s)", text.c_str()),
                               static_cast<std::uint32_t>(status));
    }
    return address.S_un.S_addr;
}

IN6_ADDR IPAddress::ConvertFromIpv6String(const std::wstring& text) {
    static const wchar_t kWhere[] = L"IPAddress::ConvertFromIpv6String";
    auto parse = FindRoutine<Ipv6StringToAddress>("RtlIpv6StringToAddressW", kWhere);
    IN6_ADDR address{};
    PCWSTR terminator = nullptr;
    LONG status = parse(text.c_str(), &terminator, &address);
    status = RefuseRest(status, text, terminator);
    if (status != 0) {
        throw RuntimeException(kWhere, FormatPrintf(L"RtlIpv6StringToAddressW(%s)", text.c_str()),
                               static_cast<std::uint32_t>(status));
    }
    return address;
}

std::wstring IPAddress::ConvertToIpv4String(std::uint32_t address) {
    auto format = FindRoutine<Ipv4AddressToString>("RtlIpv4AddressToStringW", L"IPAddress::ConvertToIpv4String");
    IN_ADDR value{};
    value.S_un.S_addr = address;
    wchar_t buffer[20] = {};  // "255.255.255.255" and its zero fit easily
    format(&value, buffer);
    return buffer;
}

std::wstring IPAddress::ConvertToIpv6String(const IN6_ADDR& address) {
    auto format = FindRoutine<Ipv6AddressToString>("RtlIpv6AddressToStringW", L"IPAddress::ConvertToIpv6String");
    wchar_t buffer[50] = {};  // the longest form (46 with an embedded IPv4 part) fits
    format(&address, buffer);
    return buffer;
}

std::wstring IPAddress::FormatDotted(std::uint32_t value) {
    return FormatPrintf(L"%d.%d.%d.%d", static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                        static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 24) & 0xFF));
}

}  // namespace velostra::core
