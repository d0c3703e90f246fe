/*
 * Tests Guid's text form and ordering, ComApartmentGuard's pairing of COM initialisation with
 * uninitialisation, and NtdllModule's shared handle. Each COM test runs on a fresh std::thread, so
 * apartment state it begins or leaves behind never reaches the gtest thread or another test.
 * ComInitialisedOnThisThread reads that state from COM directly, independent of the guard under
 * test.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <map>
#include <thread>

#include "foundation/ComApartmentGuard.h"
#include "foundation/Guid.h"
#include "foundation/NtdllModule.h"

using namespace velostra;

TEST(GuidTest, TextFormIsUpperCaseWithBracesAndParsesBack) {
    for (int i = 0; i < 3; ++i) {
        // Three freshly created values, each checked for shape and for a round trip through Parse.
        const Guid guid(Guid::Create());
        const std::wstring text = guid.ToString();
        // 38 characters: 32 hex digits, four hyphens and two braces.
        ASSERT_EQ(text.size(), 38u);
        EXPECT_EQ(text.front(), L'{');
        EXPECT_EQ(text.back(), L'}');
        for (wchar_t c : text) {
            EXPECT_FALSE(c >= L'a' && c <= L'z') << "lower case in " << text.size();
        }
        EXPECT_TRUE(::IsEqualGUID(Guid::Parse(text), guid.GetValue()));
    }
    // A fixed value pins the exact layout: each field is zero-padded to its width (8, 4 and 4
    // digits), then the eight bytes follow as 4 and 12 digits.
    const GUID known = {0x0000000a, 0x00b0, 0x0c00, {0x4e, 0x65, 0x74, 0x44, 0x65, 0x76, 0x00, 0x01}};
    EXPECT_EQ(Guid(known).ToString(), L"{0000000A-00B0-0C00-4E65-744465760001}");
}

TEST(GuidTest, SpellingsOfOneGuidAreEqual) {
    const Guid upper(std::wstring(L"{6B29FC40-CA47-1067-B31D-00DD010662DA}"));
    // Surrounding whitespace, missing braces and lower case must still parse to the same value as
    // the braced upper-case spelling.
    const Guid lower(std::wstring(L"  6b29fc40-ca47-1067-b31d-00dd010662da\t"));
    EXPECT_TRUE(upper == lower);
    // Equal values must be unordered both ways, which std::map relies on to treat them as one key.
    EXPECT_FALSE(upper < lower || lower < upper);
    EXPECT_FALSE(upper == Guid());

    std::map<Guid, int> byId;
    byId[upper] = 1;
    byId[lower] = 2;
    EXPECT_EQ(byId.size(), 1u);
    // Ordering follows the first field's numeric value: 1 comes before 0xA.
    EXPECT_TRUE(Guid(std::wstring(L"{00000001-0000-0000-0000-000000000000}")) <
                Guid(std::wstring(L"{0000000A-0000-0000-0000-000000000000}")));
    // Unparseable text gives the default Guid instead of throwing.
    EXPECT_TRUE(Guid(std::wstring(L"not a guid")) == Guid());
}

namespace {

bool ComInitialisedOnThisThread() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    // CoGetApartmentType returns CO_E_NOTINITIALIZED only when COM is not initialised on the
    // calling thread.
    return ::CoGetApartmentType(&type, &qualifier) != CO_E_NOTINITIALIZED;
}

}  // namespace

TEST(ComApartmentGuardTest, BalancesEveryInitialisationItMade) {
    // A new thread starts without COM, so the first Initialize must return S_OK.
    std::thread([] {
        {
            ComApartmentGuard outer;
            EXPECT_EQ(outer.Initialize(COINIT_MULTITHREADED), S_OK);
            {
                ComApartmentGuard inner;
                // A second initialisation returns S_FALSE, yet the guard must still uninitialise
                // for it, or the count stays above zero.
                EXPECT_EQ(inner.Initialize(COINIT_MULTITHREADED), S_FALSE);
            }
            EXPECT_TRUE(ComInitialisedOnThisThread());
        }
        // The S_FALSE initialisation was balanced too, so nothing is left.
        EXPECT_FALSE(ComInitialisedOnThisThread());
    }).join();
}

TEST(ComApartmentGuardTest, LeavesAFailedInitialisationAlone) {
    std::thread([] {
        // Entering a single-threaded apartment first makes the guard's multithreaded request fail
        // with RPC_E_CHANGED_MODE.
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        {
            ComApartmentGuard guard;
            EXPECT_EQ(guard.Initialize(COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        }
        // The failed guard made no initialisation, so it must not uninitialise; the test's own
        // CoUninitialize is the only balancing call.
        EXPECT_TRUE(ComInitialisedOnThisThread());
        ::CoUninitialize();
        EXPECT_FALSE(ComInitialisedOnThisThread());
    }).join();
}

TEST(NtdllModuleTest, OffersTheAddressTextRoutines) {
    HMODULE ntdll = NtdllModule::Get();
    ASSERT_NE(ntdll, nullptr);
    // Repeated calls return the same handle.
    EXPECT_EQ(ntdll, NtdllModule::Get());
    for (const char* name : {"RtlIpv4StringToAddressW", "RtlIpv6StringToAddressW", "RtlIpv4AddressToStringW",
                             "RtlIpv6AddressToStringW"}) {
        EXPECT_NE(::GetProcAddress(ntdll, name), nullptr) << name;
    }
}
