/*
 * Tests the time zone plug-in's capture and restore with a RecordingTimeZone in place of the
 * system calls, and tests the text forms of SYSTEMTIME. Capture reads one
 * DYNAMIC_TIME_ZONE_INFORMATION and stores it as nine configuration entries under short keys.
 * Restore reads the nine entries back, builds the record and writes it. Each returns 1 on success
 * and 0 on failure, and the tests read the site's messages by priority: 0 for the zone key name
 * after success, 2 for the failure text. The last test uses the real system only when environment
 * variables name the zone to expect.
 */
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePluginSite.h"
#include "foundation/ComApartmentGuard.h"
#include "plugins/Tanglemoor.Timezone/TimeZoneSettings.h"
#include "plugins/Tanglemoor.Timezone/TimeZoneText.h"

namespace velostra::test {
namespace {

using Microsoft::WRL::ComPtr;

// Answers a chosen record and keeps what the plug-in sets.
class RecordingTimeZone : public TimeZoneSystem {
public:
    // Hands back the chosen record and answer, so a test makes the read fail by setting readAnswer
    // to TIME_ZONE_ID_INVALID.
    DWORD Read(DYNAMIC_TIME_ZONE_INFORMATION& zone) override {
        zone = current;
        return readAnswer;
    }
    // Counts the call and keeps the record even when refusing, so tests can check what would have
    // been set or that no call happened at all. A refusal sets the thread's last error as a real
    // failure would.
    bool Write(const DYNAMIC_TIME_ZONE_INFORMATION& zone) override {
        ++writes;
        written = zone;
        if (refuse) {
            SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        }
        return !refuse;
    }

    DYNAMIC_TIME_ZONE_INFORMATION current = {};
    DWORD readAnswer = TIME_ZONE_ID_STANDARD;
    DYNAMIC_TIME_ZONE_INFORMATION written = {};
    int writes = 0;
    bool refuse = false;
};

const std::map<std::wstring, std::wstring> kTexts = {
    {L"FailedToGetTimezoneInformation", L"cannot read the zone"},
    {L"InvalidParameter", L"entry missing"},
    {L"FailedToSetTimezoneInformation", L"cannot set the zone"},
};

class TimeZoneSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
        object_ = FakePluginSite::Make(site_, kTexts);
    }

    // A complete, valid set of the nine entries, or all but one.
    void StoreZone(const std::wstring& except = L"") {
        // Nine valid Tokyo entries. The default empty except matches no key, so all nine are
        // stored.
        const std::map<std::wstring, std::wstring> entries = {
            {L"b", L"-540"},
            {L"sn", L"Tokyo Standard Time"},
            {L"sd", L"0,0,0,0,0,0,0,0"},
            {L"sb", L"0"},
            {L"dn", L"Tokyo Daylight Time"},
            {L"dd", L"0,0,0,0,0,0,0,0"},
            {L"db", L"-60"},
            {L"tz", L"Tokyo Standard Time"},
            {L"td", L"FALSE"}};
        for (const auto& entry : entries) {
            if (entry.first != except) {
                site_->SetEntry(entry.first, entry.second);
            }
        }
    }

    RecordingTimeZone zone_;
    FakePluginSite* site_ = nullptr;
    ComPtr<IPluginSite> object_;

private:
    ComApartmentGuard com_;
};

// SYSTEMTIME is eight WORDs with no padding, so comparing its bytes compares every field.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(TimeZoneTextTest, DateTextsReadLikeTheCLibrary) {
    struct Case {
        const wchar_t* text;
        SYSTEMTIME expected;
    };
    // Worked reads: a trailing comma adds nothing, missing fields stay 0, and fields past the
    // eighth are dropped. An empty field reads 0, leading spaces and a plus sign are accepted, and
    // x reads 0. -1 wraps to 0xFFFF in a WORD, and 65537 wraps to 65537 - 65536 = 1.
    const Case cases[] = {
        {L"2024,3,0,2,2,30,15,500", {2024, 3, 0, 2, 2, 30, 15, 500}},
        {L"0,0,0,0,0,0,0,0", {}},
        {L"0,10,0,5,3,0,0,0,", {0, 10, 0, 5, 3, 0, 0, 0}},
        {L"1,2,3", {1, 2, 3, 0, 0, 0, 0, 0}},
        {L"1,2,3,4,5,6,7,8,9,10", {1, 2, 3, 4, 5, 6, 7, 8}},
        {L",5,,7", {0, 5, 0, 7, 0, 0, 0, 0}},
        {L" 12, +3,x,-1", {12, 3, 0, 0xFFFF, 0, 0, 0, 0}},
        {L"65537", {1, 0, 0, 0, 0, 0, 0, 0}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameTime(c.expected, TextToSystemTime(c.text))) << c.text;
    }
    const SYSTEMTIME high = {65535, 12, 6, 31, 23, 59, 59, 999};
    EXPECT_EQ(L"65535,12,6,31,23,59,59,999", SystemTimeToText(high));
    EXPECT_TRUE(SameTime(high, TextToSystemTime(SystemTimeToText(high))));
}

TEST_F(TimeZoneSettingsTest, CaptureStoresTheNineFieldsInTheirTextForms) {
    zone_.current.Bias = -330;
    wcscpy_s(zone_.current.StandardName, L"India Standard Time");
    zone_.current.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    zone_.current.StandardBias = 0;
    wcscpy_s(zone_.current.DaylightName, L"India Daylight Time");
    zone_.current.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    zone_.current.DaylightBias = -60;
    wcscpy_s(zone_.current.TimeZoneKeyName, L"India Standard Time");
    zone_.current.DynamicDaylightTimeDisabled = TRUE;

    TimeZoneSettings settings(zone_);
    ASSERT_EQ(1, settings.Capture(site_->Context()));
    EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"b", L"-330"},
                                                    {L"sn", L"India Standard Time"},
                                                    {L"sd", L"0,10,0,5,3,0,0,0"},
                                                    {L"sb", L"0"},
                                                    {L"dn", L"India Daylight Time"},
                                                    {L"dd", L"0,3,0,5,2,0,0,0"},
                                                    {L"db", L"-60"},
                                                    {L"tz", L"India Standard Time"},
                                                    {L"td", L"TRUE"}}),
              site_->Entries());
    EXPECT_EQ(std::vector<std::wstring>{L"India Standard Time"}, site_->Texts(0));

    // Restoring what was captured sets the same record.
    ASSERT_EQ(1, settings.Restore(site_->Context()));
    // The comparison covers every byte of the record, including the tails of the name arrays.
    EXPECT_EQ(0, std::memcmp(&zone_.current, &zone_.written, sizeof(zone_.written)));
}

TEST_F(TimeZoneSettingsTest, AnUnreadableZoneIsReportedAndNothingStored) {
    zone_.readAnswer = TIME_ZONE_ID_INVALID;
    TimeZoneSettings settings(zone_);
    EXPECT_EQ(0, settings.Capture(site_->Context()));
    EXPECT_TRUE(site_->Entries().empty());
    EXPECT_EQ(std::vector<std::wstring>{L"cannot read the zone"}, site_->Texts(2));
}

TEST_F(TimeZoneSettingsTest, EachMissingEntryChangesNothing) {
    for (const wchar_t* missing : {L"b", L"sn", L"sd", L"sb", L"dn", L"dd", L"db", L"tz", L"td"}) {
        // Each round starts from an empty configuration and message list, so the single priority-2
        // message belongs to the key left out.
        site_->configuration->Clear();
        site_->messages.clear();
        StoreZone(missing);
        // An unrelated entry keeps the configuration from being empty, so the failure can only
        // come from the one missing key.
        site_->SetEntry(L"other", L"x");
        TimeZoneSettings settings(zone_);
        EXPECT_EQ(0, settings.Restore(site_->Context())) << missing;
        EXPECT_EQ(std::vector<std::wstring>{L"entry missing"}, site_->Texts(2)) << missing;
    }
    // No round may reach Write, even though eight of the nine entries were valid.
    EXPECT_EQ(0, zone_.writes);
}

TEST_F(TimeZoneSettingsTest, NamesAreCutToTheirFieldsAndAlwaysTerminated) {
    struct Case {
        size_t length;
        size_t standardKept;
        size_t keyKept;
    };
    // StandardName and DaylightName hold 32 WCHARs and TimeZoneKeyName holds 128, so at most 31
    // and 127 characters fit before the terminator. A 40-character name keeps 31 in the first two
    // fields and all 40 in the key; a 128-character name keeps 31 and 127.
    const Case cases[] = {{31, 31, 31}, {32, 31, 32}, {40, 31, 40}, {127, 31, 127}, {128, 31, 127}, {140, 31, 127}};
    for (const Case& c : cases) {
        StoreZone();
        const std::wstring name(c.length, L'n');
        site_->SetEntry(L"sn", name);
        site_->SetEntry(L"dn", name);
        site_->SetEntry(L"tz", name);
        // Fill the fields with garbage first: the plug-in must not rely on zeros.
        std::memset(&zone_.written, 0x41, sizeof(zone_.written));
        TimeZoneSettings settings(zone_);
        ASSERT_EQ(1, settings.Restore(site_->Context()));
        // The expected wstring stops at the first zero, and the fields were filled with 0x41
        // bytes. These checks therefore fail unless the plug-in writes a terminator itself.
        EXPECT_EQ(std::wstring(c.standardKept, L'n'), zone_.written.StandardName) << c.length;
        EXPECT_EQ(std::wstring(c.standardKept, L'n'), zone_.written.DaylightName) << c.length;
        EXPECT_EQ(std::wstring(c.keyKept, L'n'), zone_.written.TimeZoneKeyName) << c.length;
    }
}

TEST_F(TimeZoneSettingsTest, RestoreReadsNumbersDatesAndTheDaylightSwitch) {
    struct Case {
        const wchar_t* td;
        BOOLEAN disabled;
    };
    // Only the exact text TRUE disables dynamic daylight time; lower case, 1 and an empty text all
    // read as FALSE.
    for (const Case& c : {Case{L"TRUE", TRUE}, Case{L"true", FALSE}, Case{L"FALSE", FALSE}, Case{L"", FALSE},
                          Case{L"1", FALSE}}) {
        StoreZone();
        // Numbers skip leading spaces and stop at the first non-digit, so this reads -300, while
        // the empty and x texts below read 0.
        site_->SetEntry(L"b", L"  -300abc");
        site_->SetEntry(L"sb", L"");
        site_->SetEntry(L"db", L"x");
        site_->SetEntry(L"sd", L"0,11,0,1,2,0,0,0,");
        // A date of two fields gives year 0 and month 3 and leaves the remaining six fields 0.
        site_->SetEntry(L"dd", L"0,3");
        site_->SetEntry(L"td", c.td);
        // Cleared so the priority-0 check sees only this round's message.
        site_->messages.clear();
        TimeZoneSettings settings(zone_);
        ASSERT_EQ(1, settings.Restore(site_->Context()));
        EXPECT_EQ(c.disabled, zone_.written.DynamicDaylightTimeDisabled) << c.td;
        EXPECT_EQ(-300, zone_.written.Bias);
        EXPECT_EQ(0, zone_.written.StandardBias);
        EXPECT_EQ(0, zone_.written.DaylightBias);
        EXPECT_TRUE(SameTime({0, 11, 0, 1, 2, 0, 0, 0}, zone_.written.StandardDate));
        EXPECT_TRUE(SameTime({0, 3, 0, 0, 0, 0, 0, 0}, zone_.written.DaylightDate));
        EXPECT_EQ(std::vector<std::wstring>{L"Tokyo Standard Time"}, site_->Texts(0));
    }
}

TEST_F(TimeZoneSettingsTest, ARefusedZoneIsReported) {
    StoreZone();
    // A refusing Write returns false with ERROR_PRIVILEGE_NOT_HELD as the last error. The plug-in
    // must report it and send no success message.
    zone_.refuse = true;
    TimeZoneSettings settings(zone_);
    EXPECT_EQ(0, settings.Restore(site_->Context()));
    EXPECT_EQ(std::vector<std::wstring>{L"cannot set the zone"}, site_->Texts(2));
    EXPECT_TRUE(site_->Texts(0).empty());
}

// The platform here has no setter to look up: the restore fails as a refused
// one would, and the process lives on.
TEST_F(TimeZoneSettingsTest, AMissingSetterFailsCleanly) {
    StoreZone();
    TimeZoneSettings settings;
    EXPECT_EQ(0, settings.Restore(site_->Context()));
    EXPECT_EQ(std::vector<std::wstring>{L"cannot set the zone"}, site_->Texts(2));
}

// Registered once more per TZ value, with the zone Wine must report for it.
TEST_F(TimeZoneSettingsTest, RealCaptureFollowsTheSystemZone) {
    // Both variables must be set; the expected bias and zone key come from them as text.
    const char* key = std::getenv("VELOSTRA_EXPECT_TZ_KEY");
    const char* bias = std::getenv("VELOSTRA_EXPECT_TZ_BIAS");
    if (key == nullptr || bias == nullptr) {
        GTEST_SKIP() << "runs in the registrations that choose TZ";
    }
    TimeZoneSettings settings;
    ASSERT_EQ(1, settings.Capture(site_->Context()));
    const auto entries = site_->Entries();
    // Each byte of the variable widens to one wchar_t, so the expected values compare as intended
    // only when they are ASCII.
    EXPECT_EQ(std::wstring(bias, bias + std::strlen(bias)), entries.at(L"b"));
    EXPECT_EQ(std::wstring(key, key + std::strlen(key)), entries.at(L"tz"));
    EXPECT_EQ(9u, entries.size());
    EXPECT_EQ(std::vector<std::wstring>{entries.at(L"tz")}, site_->Texts(0));
}

}  // namespace
}  // namespace velostra::test
