/*
 * Checks IPAddress text conversions. IPv4 and IPv6 texts must round-trip through their
 * network-order values. IPv6 text must come back in its usual short lowercase form. Malformed or
 * trailing text must be refused with a RuntimeException whose message names the converting
 * function, the Rtl routine and the text. FormatDotted must write bytes lowest first. Each
 * parameterised suite has a PrintTo overload so that failure reports name the case by its address
 * text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/network/IPAddress.h"
#include "foundation/Exception.h"

using velostra::RuntimeException;
using velostra::core::IPAddress;

namespace {

// The address texts are ASCII: show them in failure reports.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

struct Ipv4Case {
    const wchar_t* text;
    unsigned char bytes[4];
};

void PrintTo(const Ipv4Case& c, std::ostream* os) { *os << Narrow(c.text); }

class Ipv4RoundTrip : public testing::TestWithParam<Ipv4Case> {};

TEST_P(Ipv4RoundTrip, ParsesToNetworkOrderAndFormatsBack) {
    const Ipv4Case& c = GetParam();
    std::uint32_t value = IPAddress::ConvertFromIpv4String(c.text);
    EXPECT_EQ(0, std::memcmp(&value, c.bytes, 4)) << "first octet of the text must be the lowest byte";
    // Formatting back must reproduce the exact input, so every case is written in the canonical
    // dotted form.
    EXPECT_EQ(c.text, IPAddress::ConvertToIpv4String(value));
}

INSTANTIATE_TEST_SUITE_P(Texts, Ipv4RoundTrip, testing::Values(
    Ipv4Case{L"192.168.1.1", {192, 168, 1, 1}},
    Ipv4Case{L"10.0.0.254", {10, 0, 0, 254}},
    Ipv4Case{L"0.0.0.0", {0, 0, 0, 0}},
    Ipv4Case{L"255.255.255.255", {255, 255, 255, 255}}));

struct Ipv6Case {
    const wchar_t* text;
    unsigned char bytes[16];
};

void PrintTo(const Ipv6Case& c, std::ostream* os) { *os << Narrow(c.text); }

class Ipv6RoundTrip : public testing::TestWithParam<Ipv6Case> {};

TEST_P(Ipv6RoundTrip, ParsesToNetworkOrderAndFormatsBack) {
    const Ipv6Case& c = GetParam();
    IN6_ADDR value = IPAddress::ConvertFromIpv6String(c.text);
    EXPECT_EQ(0, std::memcmp(value.u.Byte, c.bytes, 16));
    // The cases are in the canonical form: lowercase, no leading zeros, and the longest zero run
    // compressed. "2001:db8:0:1::abcd" therefore keeps its single zero group and compresses the
    // last four.
    EXPECT_EQ(c.text, IPAddress::ConvertToIpv6String(value));
}

INSTANTIATE_TEST_SUITE_P(Texts, Ipv6RoundTrip, testing::Values(
    Ipv6Case{L"fe80::1", {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    Ipv6Case{L"::", {}},
    Ipv6Case{L"2001:db8:0:1::abcd", {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xab, 0xcd}},
    Ipv6Case{L"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
             {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}}));

TEST(IPAddressText, Ipv6UpperCaseAndLongFormComeBackInTheUsualForm) {
    // Uppercase digits and the eight-group form parse to the same value, and formatting gives the
    // compressed lowercase form.
    EXPECT_EQ(L"fe80::1", IPAddress::ConvertToIpv6String(IPAddress::ConvertFromIpv6String(L"FE80:0:0:0:0:0:0:1")));
}

// Every refused text: the exception names the routine and quotes the text.
struct Refused {
    bool ipv6;
    std::wstring text;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << (c.ipv6 ? "IPv6 '" : "IPv4 '") << Narrow(c.text) << "'";
}

class RefusedText : public testing::TestWithParam<Refused> {};

// The message must start with the function name followed by ": [0x", and contain " routine(text)]"
// quoting the refused text.
TEST_P(RefusedText, ThrowsRuntimeExceptionQuotingTheText) {
    const Refused& c = GetParam();
    const std::wstring where = c.ipv6 ? L"IPAddress::ConvertFromIpv6String" : L"IPAddress::ConvertFromIpv4String";
    const std::wstring routine = c.ipv6 ? L"RtlIpv6StringToAddressW" : L"RtlIpv4StringToAddressW";
    try {
        if (c.ipv6) {
            IPAddress::ConvertFromIpv6String(c.text);
        } else {
            IPAddress::ConvertFromIpv4String(c.text);
        }
        ADD_FAILURE() << "accepted";
    } catch (const RuntimeException& e) {
        const std::wstring message = e.GetMessageText();
        EXPECT_EQ(0u, message.find(where + L": [0x"));
        EXPECT_NE(std::wstring::npos, message.find(L" " + routine + L"(" + c.text.c_str() + L")]"));
        EXPECT_NE(0u, e.GetErrorCode());
    }
}

// Refused texts include: empty text, a value out of range, the other family's text, trailing
// characters, a prefix suffix, two "::", a scope suffix, and a group of more than four hex digits.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedText, testing::Values(
    Refused{false, L""},
    Refused{false, L"10.1"},              // the strict form needs four parts
    Refused{false, L"1.2.3.256"},
    Refused{false, L"fe80::1"},
    Refused{false, L"10.0.0.1 10.0.0.2"}, // a second address must not be dropped silently
    Refused{false, L"10.0.0.1x"},
    Refused{false, L"10.0.0.1/24"},
    Refused{true, L""},
    Refused{true, L"1::2::3"},
    Refused{true, L"fe80::1 fe80::2"},
    Refused{true, L"fe80::1%5"},
    Refused{true, L"10.0.0.1"},
    Refused{true, L"12345::1"}));

TEST(IPAddressText, TextWithEmbeddedZeroIsRefusedNotCut) {
    // The explicit length keeps the NUL and "junk" in the string: 8 + 1 + 4 = 13 characters here
    // and 7 + 1 + 4 = 12 below. A parse that stopped at the NUL would wrongly accept the address.
    std::wstring text(L"10.0.0.1\0junk", 13);
    EXPECT_THROW(IPAddress::ConvertFromIpv4String(text), RuntimeException);
    std::wstring text6(L"fe80::1\0junk", 12);
    EXPECT_THROW(IPAddress::ConvertFromIpv6String(text6), RuntimeException);
}

struct DottedCase {
    unsigned char bytes[4];
    const wchar_t* text;
};

class Dotted : public testing::TestWithParam<DottedCase> {};

TEST_P(Dotted, WritesBytesLowestFirst) {
    std::uint32_t value = 0;
    std::memcpy(&value, GetParam().bytes, 4);
    EXPECT_EQ(GetParam().text, IPAddress::FormatDotted(value));
}

INSTANTIATE_TEST_SUITE_P(Masks, Dotted, testing::Values(
    DottedCase{{0, 0, 0, 0}, L"0.0.0.0"},
    DottedCase{{255, 255, 255, 0}, L"255.255.255.0"},
    DottedCase{{255, 255, 255, 255}, L"255.255.255.255"},
    DottedCase{{255, 128, 0, 0}, L"255.128.0.0"},
    DottedCase{{1, 2, 3, 200}, L"1.2.3.200"}));

}  // namespace
