/*
 * Tests CoreAudioApi against FakeAudioSystem. Capture (GetSystemConfiguration) walks each
 * endpoint's parts and writes an XML profile into site_->xml, and returns 1 when it stored
 * something. Restore (SetSystemConfiguration) reads site_->xml and sets the stored controls back.
 * It reports progress in site_ at level 0 (endpoint headers and "set" lines) and failures at level
 * 2. The fixture creates the API from the fake's factory and initializes it once per test, so each
 * test only arranges endpoints or a profile and then calls Capture or Restore.
 */
#include <windows.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeCoreAudio.h"
#include "FakePluginSite.h"
#include "SoundTestSupport.h"
#include "foundation/ComApartmentGuard.h"
#include "plugins/Tanglemoor.Sound/CoreAudioApi.h"

namespace velostra::test {
namespace {

using Microsoft::WRL::ComPtr;

// A speaker endpoint whose adapter side walks in: volume (two channels),
// then mute, then an input selector, with a plain connector on the way.
struct Speakers {
    // The chain runs from adapter (1) through volume (2), mute (3) and selector (4) to
    // plainConnector (5). A capture lists only parts 2, 3 and 4, in that order, because the two
    // connectors carry no control.
    Speakers() {
        adapter = MakePart(1, L"Speaker jack", Connector);
        volume = MakePart(2, L"Master Volume");
        volume->hasLevel = true;
        volume->levels = {-12.0f, -6.5f};
        mute = MakePart(3, L"Master Mute");
        mute->hasMute = true;
        mute->muted = TRUE;
        selector = MakePart(4, L"Input Select");
        selector->hasSelector = true;
        // Selection 3 names the mute part. RestoreSetsEveryStoredControlBack relies on this to
        // check that a stored mux is applied.
        selector->selection = 3;
        plainConnector = MakePart(5, L"Line jack", Connector);
        Link(volume, adapter);
        Link(mute, volume);
        Link(selector, mute);
        Link(plainConnector, selector);
        // The id is lowercase. RestoreCases stores it in upper case to show that the match ignores
        // case.
        endpoint = MakeEndpoint(L"{0.0.0.00000000}.{aaaa}", L"Speakers", In, adapter);
        endpoint->levels = {-3.0f, -4.0f};
        endpoint->muted = FALSE;
    }

    std::shared_ptr<FakePart> adapter, volume, mute, selector, plainConnector;
    std::shared_ptr<FakeEndpoint> endpoint;
};

class CoreAudioApiTest : public SoundApiTest {
protected:
    // The base SetUp runs first because object_ and site_ come from it. The ASSERT ends the test
    // if Initialize fails.
    void SetUp() override {
        SoundApiTest::SetUp();
        api_ = std::make_unique<CoreAudioApi>(audio_.Factory());
        ASSERT_EQ(S_OK, api_->Initialize(object_.Get()));
    }

    long Capture() { return Call(&SoundApi::GetSystemConfiguration); }
    long Restore() { return Call(&SoundApi::SetSystemConfiguration); }
    // The HRESULT must be S_OK; only the long result goes back. Pre-filling -1 makes an out value
    // that was never written show up as -1.
    long Call(HRESULT (SoundApi::*method)(long*)) {
        long result = -1;
        EXPECT_EQ(S_OK, (api_.get()->*method)(&result));
        return result;
    }

    FakeAudioSystem audio_;
    std::unique_ptr<CoreAudioApi> api_;
};

// Each level is written with six decimals and a trailing comma, so the two channels give
// "-3.000000,-4.000000,". Mute is written through the True()/False() helpers.
TEST_F(CoreAudioApiTest, CaptureWritesTheEndpointAndItsControlsInTopologyOrder) {
    Speakers speakers;
    audio_.endpoints = {speakers.endpoint};
    ASSERT_EQ(1, Capture());
    ExpectSameXml(L"<Profile><EndPoint id='{0.0.0.00000000}.{aaaa}' name='Speakers' dataFlow='In' mute='" + False() +
                      L"' volumes='-3.000000,-4.000000,'>"
                      L"<Part id='2' name='Master Volume' volumes='-12.000000,-6.500000,'/>"
                      L"<Part id='3' name='Master Mute' mute='" + True() + L"'/>"
                      L"<Part id='4' name='Input Select' mux='3'/>"
                      L"</EndPoint></Profile>",
                  site_->xml);
    EXPECT_TRUE(site_->messages.empty());
    EXPECT_TRUE(site_->Entries().empty());
}

// Only readable values are stored. Volume has three channels, but only one is readable, so the
// stored value is "-1.000000,". The endpoint's levels and mute are unreadable, so its element has
// no mute or volumes. Mute and selector without a control are left out.
TEST_F(CoreAudioApiTest, CaptureKeepsOnlyWhatItCouldRead) {
    Speakers speakers;
    speakers.volume->levels = {-1.0f, -2.0f, -3.0f};
    speakers.volume->readableLevels = 1;
    speakers.endpoint->readableLevels = 0;
    speakers.endpoint->muteReadable = false;
    speakers.mute->hasMute = false;
    speakers.selector->hasSelector = false;
    // A capture endpoint without parts keeps its own mute and levels.
    auto microphone = MakeEndpoint(L"{0.0.1.00000000}.{bbbb}", L"Microphone", Out, MakePart(7, L"Mic jack", Connector));
    microphone->levels = {10.0f};
    microphone->muted = TRUE;
    // Nothing at all to store: left out.
    auto silent = MakeEndpoint(L"{0.0.1.00000000}.{cccc}", L"Silent", Out, MakePart(8, L"jack", Connector));
    // Silent has no volume of its own, yet it stays in the profile because part 9, linked behind
    // its jack, has a level control.
    silent->hasVolume = false;
    // A level control without channels is stored with empty levels.
    auto empty = MakePart(9, L"No channels");
    empty->hasLevel = true;
    Link(silent->connector->connectedTo, empty);
    audio_.endpoints = {speakers.endpoint, microphone, silent};

    ASSERT_EQ(1, Capture());
    ExpectSameXml(L"<Profile>"
                  L"<EndPoint id='{0.0.0.00000000}.{aaaa}' name='Speakers' dataFlow='In'>"
                  L"<Part id='2' name='Master Volume' volumes='-1.000000,'/></EndPoint>"
                  L"<EndPoint id='{0.0.1.00000000}.{bbbb}' name='Microphone' dataFlow='Out' mute='" + True() +
                      L"' volumes='10.000000,'/>"
                      L"<EndPoint id='{0.0.1.00000000}.{cccc}' name='Silent' dataFlow='Out'>"
                      L"<Part id='9' name='No channels' volumes=''/></EndPoint>"
                      L"</Profile>",
                  site_->xml);
}

// With no endpoints, or with every control switched off, Capture returns 0 and site_->xml stays
// empty. When the fake's object creation fails, both calls return that HRESULT instead of S_OK.
TEST_F(CoreAudioApiTest, NothingToStoreIsNoCapture) {
    EXPECT_EQ(0, Capture());
    Speakers speakers;
    speakers.endpoint->hasVolume = false;
    speakers.volume->hasLevel = false;
    speakers.mute->hasMute = false;
    speakers.selector->hasSelector = false;
    audio_.endpoints = {speakers.endpoint};
    EXPECT_EQ(0, Capture());
    EXPECT_EQ(L"", site_->xml);
    EXPECT_TRUE(site_->messages.empty());

    audio_.createResult = REGDB_E_CLASSNOTREG;
    // A profile is given so that the failure in SetSystemConfiguration can only come from
    // creation.
    site_->xml = L"<Profile/>";
    long result = -1;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, api_->GetSystemConfiguration(&result));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, api_->SetSystemConfiguration(&result));
}

TEST_F(CoreAudioApiTest, RestoreSetsEveryStoredControlBack) {
    Speakers speakers;
    audio_.endpoints = {speakers.endpoint};
    ASSERT_EQ(1, Capture());
    speakers.volume->levels = {0.0f, 0.0f};
    speakers.mute->muted = FALSE;
    speakers.selector->selection = 1;
    speakers.endpoint->levels = {0.0f, 0.0f};
    speakers.endpoint->muted = TRUE;
    // The messages from the capture are cleared so that only the restore's messages are compared.
    site_->messages.clear();

    ASSERT_EQ(1, Restore());
    EXPECT_EQ((std::vector<float>{-12.0f, -6.5f}), speakers.volume->levels);
    EXPECT_EQ(TRUE, speakers.mute->muted);
    // The stored selection names part 3, which has an element: applied.
    EXPECT_EQ(3u, speakers.selector->selection);
    EXPECT_EQ((std::vector<float>{-3.0f, -4.0f}), speakers.endpoint->levels);
    EXPECT_EQ(FALSE, speakers.endpoint->muted);
    // Parts are restored before the endpoint's own controls. The mux line carries the name of the
    // selected part (Master Mute), not the name of the selector.
    EXPECT_EQ((std::vector<std::wstring>{L"[Speakers]", L"volume set: Master Volume", L"mute set: Master Mute",
                                         L"mux set: Master Mute", L"volume set: Speakers", L"mute set: Speakers"}),
              site_->Texts(0));
    EXPECT_TRUE(site_->Texts(2).empty());
}

// Every case starts from fresh Speakers with volume at {1,1}. For example, ",-7," skips the empty
// item, so -7 lands on the first channel and the second stays 1. An unknown mute control gives 0
// and "unknown". Part 99 is ignored silently with result 1. A mux naming part 5, which has no
// element, is skipped and the volume after it still applies. An id matching no device gives 1 with
// no messages. A parse error inside an endpoint comes after its header; a broken document gives no
// header. The selector must stay at 3 in every case.
TEST_F(CoreAudioApiTest, RestoreCases) {
    struct Case {
        const wchar_t* name;
        std::wstring profile;
        std::vector<float> volumeAfter;
        long result;
        std::vector<std::wstring> errors;
        std::vector<std::wstring> information;
    };
    // The stored id differs from the device's in case only.
    const std::wstring endpoint =
        L"<Profile><EndPoint id='{0.0.0.00000000}.{AAAA}' name='Stored speakers' dataFlow='Out'>";
    const std::wstring end = L"</EndPoint></Profile>";
    const Case cases[] = {
        {L"more items than channels", endpoint + L"<Part id='2' name='V' volumes='-1.5,-2.5,-3.5,'/>" + end,
         {-1.5f, -2.5f}, 1, {}, {L"[Stored speakers]", L"volume set: V"}},
        {L"fewer items, empty ones skipped", endpoint + L"<Part id='2' name='V' volumes=',-7,'/>" + end,
         {-7.0f, 1.0f}, 1, {}, {L"[Stored speakers]", L"volume set: V"}},
        {L"a control the part lost", endpoint + L"<Part id='2' name='V' mute='0'/>" + end, {1.0f, 1.0f}, 0,
         {L"unknown"}, {L"[Stored speakers]"}},
        {L"a part no longer there", endpoint + L"<Part id='99' name='Gone' volumes='-1,'/>" + end, {1.0f, 1.0f},
         1, {}, {L"[Stored speakers]"}},
        {L"a mux naming a part without an element",
         endpoint + L"<Part id='4' name='S' mux='5'/><Part id='2' name='V' volumes='-2,'/>" + end,
         {-2.0f, 1.0f}, 1, {}, {L"[Stored speakers]", L"volume set: V"}},
        {L"another endpoint", L"<Profile><EndPoint id='{other}' name='x'><Part id='2' name='V' volumes='-1,'/>" + end,
         {1.0f, 1.0f}, 1, {}, {}},
        {L"a number that is none", endpoint + L"<Part id='2' name='V' volumes='-1,loud,'/>" + end,
         {1.0f, 1.0f}, 0, {L"parse error"}, {L"[Stored speakers]"}},
        {L"an id that is none", endpoint + L"<Part id='two' name='V' volumes='-1,'/>" + end, {1.0f, 1.0f}, 0,
         {L"parse error"}, {L"[Stored speakers]"}},
        {L"a child that is no element", endpoint + L"text<Part id='2' name='V' volumes='-1,'/>" + end,
         {1.0f, 1.0f}, 0, {L"parse error"}, {L"[Stored speakers]"}},
        {L"no Profile", L"<Other/>", {1.0f, 1.0f}, 0, {L"parse error"}, {}},
        {L"not XML", L"<Profile", {1.0f, 1.0f}, 0, {L"parse error"}, {}},
    };
    for (const Case& c : cases) {
        Speakers speakers;
        speakers.volume->levels = {1.0f, 1.0f};
        // The id is set again on each pass, so every case matches against the lowercase id.
        speakers.endpoint->id = L"{0.0.0.00000000}.{aaaa}";
        audio_.endpoints = {speakers.endpoint};
        site_->messages.clear();
        site_->xml = c.profile;
        EXPECT_EQ(c.result, Restore()) << c.name;
        EXPECT_EQ(c.volumeAfter, speakers.volume->levels) << c.name;
        EXPECT_EQ(c.errors, site_->Texts(2)) << c.name;
        EXPECT_EQ(c.information, site_->Texts(0)) << c.name;
        EXPECT_EQ(3u, speakers.selector->selection) << c.name;
    }
}

// Master Volume is refused twice, and the mux set is refused with E_ACCESSDENIED. The restore
// still goes on: mute and the endpoint's levels are set, but the result is 0.
TEST_F(CoreAudioApiTest, RefusedSetsAreReportedAndTheRestoreGoesOn) {
    Speakers speakers;
    audio_.endpoints = {speakers.endpoint};
    ASSERT_EQ(1, Capture());
    speakers.volume->levelResult = E_FAIL;
    speakers.mute->muted = FALSE;
    speakers.endpoint->levels = {0.0f, 0.0f};
    speakers.selector->selectResult = E_ACCESSDENIED;
    site_->messages.clear();

    EXPECT_EQ(0, Restore());
    EXPECT_EQ((std::vector<std::wstring>{L"volume refused: Master Volume", L"volume refused: Master Volume",
                                         L"mux refused: Master Mute"}),
              site_->Texts(2));
    // After a failure, volume successes are no longer told; mute ones are.
    EXPECT_EQ((std::vector<std::wstring>{L"[Speakers]", L"mute set: Master Mute", L"mute set: Speakers"}),
              site_->Texts(0));
    EXPECT_EQ(TRUE, speakers.mute->muted);
    EXPECT_EQ((std::vector<float>{-3.0f, -4.0f}), speakers.endpoint->levels);
}

// A profile with no endpoint present gives 0 and "no device".
TEST_F(CoreAudioApiTest, NoDeviceAtAll) {
    site_->xml = L"<Profile/>";
    EXPECT_EQ(0, Restore());
    EXPECT_EQ(std::vector<std::wstring>{L"no device"}, site_->Texts(2));
}

// The first endpoint's mute is already set when the second's Part without an id causes a parse
// error. The result is 0, and nothing is rolled back.
TEST_F(CoreAudioApiTest, AParseErrorKeepsWhatWasAlreadySet) {
    Speakers first;
    Speakers second;
    second.endpoint->id = L"{second}";
    audio_.endpoints = {first.endpoint, second.endpoint};
    site_->xml = L"<Profile><EndPoint id='{0.0.0.00000000}.{aaaa}' name='One' mute='1'/>"
                 L"<EndPoint id='{second}' name='Two'><Part name='no id'/></EndPoint></Profile>";
    EXPECT_EQ(0, Restore());
    EXPECT_EQ(TRUE, first.endpoint->muted);
    EXPECT_EQ(std::vector<std::wstring>{L"parse error"}, site_->Texts(2));
}

// Programs set the C library's locale to the user's; a German one writes
// decimal commas with "%f". The profile must not change with it.
TEST_F(CoreAudioApiTest, VolumesRoundTripUnderAGermanLocale) {
    // The old locale is saved and restored at 495, before the ASSERTs. An ASSERT that fails
    // returns early, so restoring after it would leave the German locale set for the later tests.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "German_Germany.1252"));
    wchar_t probe[32];
    // This probe shows that the locale really writes "-12,000000". Without that, the round trip
    // would pass without proving anything.
    _snwprintf(probe, 32, L"%f", -12.0);
    EXPECT_EQ(std::wstring(L"-12,000000"), probe) << "the locale writes no decimal comma; the test shows nothing";

    Speakers speakers;
    audio_.endpoints = {speakers.endpoint};
    const long captured = Capture();
    speakers.volume->levels = {0.0f, 0.0f};
    speakers.endpoint->levels = {0.0f, 0.0f};
    const long restored = Restore();
    std::setlocale(LC_ALL, previous.c_str());

    ASSERT_EQ(1, captured);
    // The serialized profile must keep decimal points even while the C locale writes commas.
    EXPECT_NE(std::wstring::npos, site_->xml.find(L"volumes=\"-12.000000,-6.500000,\""));
    EXPECT_EQ(1, restored);
    EXPECT_EQ((std::vector<float>{-12.0f, -6.5f}), speakers.volume->levels);
    EXPECT_EQ((std::vector<float>{-3.0f, -4.0f}), speakers.endpoint->levels);
}

}  // namespace
}  // namespace velostra::test
