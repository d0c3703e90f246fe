#pragma once
#include <windows.h>
#include <in6addr.h>

#include <cstdint>
#include <string>

namespace velostra::core {

// Converts IPv4 and IPv6 addresses between text and binary form with the
// system's own address routines, so the texts we store and show are exactly
// the ones the system itself writes and accepts.
//
// An IPv4 address is the 32-bit value that holds the four octets in network
// order in memory (the first octet of the dotted text in the lowest byte), as
// IN_ADDR holds it. All functions are stateless and thread-safe.
class IPAddress {
public:
    IPAddress() = delete;

    // Strict dotted decimal ("192.168.1.1"); the whole text must be the address.
    static std::uint32_t ConvertFromIpv4String(const std::wstring& text);
    // Standard IPv6 text; the whole text must be the address.
    static IN6_ADDR ConvertFromIpv6String(const std::wstring& text);

    static std::wstring ConvertToIpv4String(std::uint32_t address);
    static std::wstring ConvertToIpv6String(const IN6_ADDR& address);

    // The value's bytes from the lowest-addressed to the highest as
    // "a.b.c.d" (how subnet masks are written).
    static std::wstring FormatDotted(std::uint32_t value);
};

}  // namespace velostra::core
