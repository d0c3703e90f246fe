/*
 * Tests PowerSchemeSettings, which saves the active power scheme's id into plugin configuration
 * and later reactivates it. The tests go through a recording fake of the PowerSchemes interface
 * and a FakePluginSite. The fake returns configurable codes and logs each activation and name
 * lookup. Each test therefore sets answers before building the settings object, then inspects the
 * site's entries and texts as well as the logged calls. The last test uses the default constructor
 * against the real platform and derives its expectation from the same platform call.
 */
#include <windows.h>

#include <powrprof.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePluginSite.h"
#include "foundation/ComApartmentGuard.h"
#include "plugins/Tanglemoor.Power/PowerSchemeSettings.h"

namespace velostra::test {
namespace {

using Microsoft::WRL::ComPtr;

// {381B4222-F694-41F0-9685-FF5BB260DF2E}
const GUID kBalanced = {0x381B4222, 0xF694, 0x41F0, {0x96, 0x85, 0xFF, 0x5B, 0xB2, 0x60, 0xDF, 0x2E}};

// Expected failure texts for capture and restore; a failure that has a platform code gets "
// [LastError:N]" appended, with N in decimal.
const std::wstring kSaveFailed = L"\u4FDD\u5B58\u5931\u6557";
const std::wstring kRestoreFailed = L"\u5FA9\u5143\u5931\u6557";

// Stands in for the platform: each method hands back its configured answer, and SetActive and
// ReadFriendlyName record the scheme they received, so tests can check whether activation happened
// and with which id.
class RecordingPowerSchemes : public PowerSchemes {
public:
    DWORD GetActive(GUID& scheme) override {
        scheme = active;
        return getAnswer;
    }
    DWORD SetActive(const GUID& scheme) override {
        activated.push_back(scheme);
        return setAnswer;
    }
    DWORD ReadFriendlyName(const GUID& scheme, std::wstring& name) override {
        named.push_back(scheme);
        name = friendlyName;
        return nameAnswer;
    }

    GUID active = kBalanced;
    // Return codes for the three calls, ERROR_SUCCESS unless a test sets a failure.
    DWORD getAnswer = ERROR_SUCCESS;
    DWORD setAnswer = ERROR_SUCCESS;
    DWORD nameAnswer = ERROR_SUCCESS;
    std::wstring friendlyName = L"Balanced";
    std::vector<GUID> activated;
    std::vector<GUID> named;
};

class PowerSchemeSettingsTest : public ::testing::Test {
protected:
    // COM is entered before the site is made, and a failed Initialize ends the test here; Make
    // fills site_ with the raw pointer, while object_ holds the returned COM reference for the
    // test.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
        object_ = FakePluginSite::Make(site_);
    }

    RecordingPowerSchemes schemes_;
    FakePluginSite* site_ = nullptr;
    ComPtr<IPluginSite> object_;

private:
    ComApartmentGuard com_;
};

TEST_F(PowerSchemeSettingsTest, RoundTripStoresTheIdInLowerCaseWithoutBraces) {
    PowerSchemeSettings settings(schemes_);
    // Capture returns 1 and stores one entry, the GUID as 36 lowercase characters without braces.
    ASSERT_EQ(1, settings.Capture(site_->Context()));
    EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"PowerSchemeId", L"381b4222-f694-41f0-9685-ff5bb260df2e"}}),
              site_->Entries());
    EXPECT_TRUE(site_->messages.empty());

    // Restore parses that entry back, activates exactly that scheme and posts its friendly name in
    // Texts(0); Texts(2), where failures appear, stays empty.
    ASSERT_EQ(1, settings.Restore(site_->Context()));
    ASSERT_EQ(1u, schemes_.activated.size());
    EXPECT_TRUE(IsEqualGUID(kBalanced, schemes_.activated[0]));
    EXPECT_EQ(std::vector<std::wstring>{L"Balanced"}, site_->Texts(0));
    EXPECT_TRUE(site_->Texts(2).empty());
}

TEST_F(PowerSchemeSettingsTest, AnUnreadableSchemeIsReportedWithTheCode) {
    // A failing GetActive makes Capture return 0 and store nothing; the failure text carries
    // ERROR_CALL_NOT_IMPLEMENTED, whose value is 120.
    schemes_.getAnswer = ERROR_CALL_NOT_IMPLEMENTED;
    PowerSchemeSettings settings(schemes_);
    EXPECT_EQ(0, settings.Capture(site_->Context()));
    EXPECT_TRUE(site_->Entries().empty());
    EXPECT_EQ(std::vector<std::wstring>{kSaveFailed + L" [LastError:120]"}, site_->Texts(2));
}

TEST_F(PowerSchemeSettingsTest, TextsThatAreNoIdAreRefusedWithoutActivating) {
    // Braces, empty text, a truncated id, a word, an id with extra characters, and a missing entry
    // (nullptr) must each be refused.
    const wchar_t* const texts[] = {L"{381b4222-f694-41f0-9685-ff5bb260df2e}", L"", L"381b4222-f694-41f0-9685", L"balanced",
          L"381b4222-f694-41f0-9685-ff5bb260df2e-00", nullptr};
    for (const wchar_t* stored : texts) {
        // Configuration and messages are reset so each text is judged on its own.
        site_->configuration->Clear();
        site_->messages.clear();
        if (stored != nullptr) {
            site_->SetEntry(L"PowerSchemeId", stored);
        }
        PowerSchemeSettings settings(schemes_);
        EXPECT_EQ(0, settings.Restore(site_->Context())) << (stored ? stored : L"(missing)");
        // A refused text gets the restore failure message with no code appended.
        EXPECT_EQ(std::vector<std::wstring>{kRestoreFailed}, site_->Texts(2)) << (stored ? stored : L"(missing)");
    }
    // No text in the list reached SetActive.
    EXPECT_TRUE(schemes_.activated.empty());
}

TEST_F(PowerSchemeSettingsTest, ARefusedActivationIsReportedWithTheCode) {
    // Upper-case text is accepted and parses to the same GUID as the lower-case form that Capture
    // stores.
    site_->SetEntry(L"PowerSchemeId", L"381B4222-F694-41F0-9685-FF5BB260DF2E");
    // ERROR_NOT_FOUND, whose value is 1168, is reported, and no friendly name is looked up after
    // the failed activation.
    schemes_.setAnswer = ERROR_NOT_FOUND;
    PowerSchemeSettings settings(schemes_);
    EXPECT_EQ(0, settings.Restore(site_->Context()));
    ASSERT_EQ(1u, schemes_.activated.size());
    EXPECT_TRUE(IsEqualGUID(kBalanced, schemes_.activated[0]));
    EXPECT_EQ(std::vector<std::wstring>{kRestoreFailed + L" [LastError:1168]"}, site_->Texts(2));
    EXPECT_TRUE(schemes_.named.empty());
}

TEST_F(PowerSchemeSettingsTest, AnUnreadableNameStillCountsAsActivated) {
    site_->SetEntry(L"PowerSchemeId", L"381b4222-f694-41f0-9685-ff5bb260df2e");
    // A failed name lookup after a successful activation still returns 1 and adds no message at
    // all.
    schemes_.nameAnswer = ERROR_FILE_NOT_FOUND;
    PowerSchemeSettings settings(schemes_);
    EXPECT_EQ(1, settings.Restore(site_->Context()));
    EXPECT_TRUE(site_->messages.empty());
}

// This platform cannot read the active scheme: the code reaches the text.
TEST_F(PowerSchemeSettingsTest, RealCaptureReportsThePlatformsCode) {
    // The expectation comes from calling PowerGetActiveScheme directly; the GUID it allocates is
    // released with LocalFree.
    GUID* active = nullptr;
    const DWORD expected = PowerGetActiveScheme(nullptr, &active);
    LocalFree(active);
    PowerSchemeSettings settings;
    const long result = settings.Capture(site_->Context());
    // On success the stored id has the 36-character form; otherwise the exact platform code
    // appears in the failure text.
    if (expected == ERROR_SUCCESS) {
        EXPECT_EQ(1, result);
        EXPECT_EQ(36u, site_->Entries().at(L"PowerSchemeId").size());
    } else {
        EXPECT_EQ(0, result);
        EXPECT_EQ(std::vector<std::wstring>{kSaveFailed + L" [LastError:" + std::to_wstring(expected) + L"]"},
                  site_->Texts(2));
    }
}

}  // namespace
}  // namespace velostra::test
