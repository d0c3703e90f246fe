/*
 * Tests MultimediaApi's capture and restore of mixer settings as an XML profile, first against
 * FakeMixer and then against the process's real mixer. Each fake test fills mixer_ with devices
 * built from Mixer and runs Capture or Restore through the configuration methods. It then checks
 * the profile text, the fake's line state and the messages the site records. TearDown then checks
 * that each opened mixer was closed. The real-mixer test first makes sure an audio device exists,
 * then captures, moves a destination, and restores the first capture.
 */
#include <windows.h>
#include <mmsystem.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeMixer.h"
#include "SoundTestSupport.h"
#include "plugins/Tanglemoor.Sound/MultimediaApi.h"

namespace velostra::test {
namespace {

// One mixer: a stereo destination whose selector picks between a mono line
// input (with mute) and a stereo microphone (without).
FakeMixerDevice Mixer() {
    // The source ids 11 and 12 are what the destination's selector items name, so the second item,
    // marked selected, is the microphone.
    FakeMixerLine lineIn;
    lineIn.id = 11;
    lineIn.name = L"Line In";
    lineIn.channels = 1;
    lineIn.volume = {300};
    lineIn.muted = true;
    FakeMixerLine microphone;
    microphone.id = 12;
    microphone.name = L"Microphone";
    microphone.volume = {400, 500};
    microphone.hasMute = false;
    FakeMixerLine master;
    master.id = 1;
    master.name = L"Master Volume";
    master.volume = {100, 200};
    master.muxItems = {11, 12};
    master.muxSelected = {false, true};
    master.sources = {lineIn, microphone};
    FakeMixerDevice device;
    device.name = L"Fake Mixer";
    device.destinations = {master};
    return device;
}

class MultimediaApiTest : public SoundApiTest {
protected:
    // Initialize takes the object prepared by SoundApiTest's setup, so the base SetUp must run
    // first.
    void SetUp() override {
        SoundApiTest::SetUp();
        api_ = std::make_unique<MultimediaApi>(mixer_);
        ASSERT_EQ(S_OK, api_->Initialize(object_.Get()));
    }
    // Runs after each test, including the failing restores, so a path that opens a mixer and
    // returns without closing it shows up here.
    void TearDown() override { EXPECT_EQ(mixer_.opens, mixer_.closes) << "a mixer was left open"; }

    // The result stays -1 if the call does not write it.
    long Capture() {
        long result = -1;
        EXPECT_EQ(S_OK, api_->GetSystemConfiguration(&result));
        return result;
    }
    long Restore() {
        long result = -1;
        EXPECT_EQ(S_OK, api_->SetSystemConfiguration(&result));
        return result;
    }
    FakeMixerLine& Master() { return mixer_.devices[0].destinations[0]; }

    FakeMixer mixer_;
    std::unique_ptr<MultimediaApi> api_;
};

// The mono Line In reports its one value as both left and right. The microphone has no mute
// attribute because it has no mute control, and only the selected source carries mux.
TEST_F(MultimediaApiTest, CaptureWritesDevicesLinesAndTheSelectedSource) {
    mixer_.devices = {Mixer()};
    ASSERT_EQ(1, Capture());
    ExpectSameXml(L"<Profile><Device name='Fake Mixer'>"
                  L"<Destination name='Master Volume' leftVolume='100' rightVolume='200' mute='" + False() + L"'>"
                  L"<Source name='Line In' leftVolume='300' rightVolume='300' mute='" + True() + L"'/>"
                  L"<Source name='Microphone' leftVolume='400' rightVolume='500' mux='selected'/>"
                  L"</Destination></Device></Profile>",
                  site_->xml);
    EXPECT_TRUE(site_->messages.empty());
}

// The one uniform value 700 is written as both sides. After the fake is changed to 1, restoring
// stores 700 back into the single slot.
TEST_F(MultimediaApiTest, AUniformVolumeIsReadAsOneValue) {
    FakeMixerDevice device = Mixer();
    device.destinations[0].uniformVolume = true;
    device.destinations[0].volume = {700};
    device.destinations[0].muxItems.clear();
    device.destinations[0].sources.clear();
    mixer_.devices = {device};
    ASSERT_EQ(1, Capture());
    ExpectSameXml(L"<Profile><Device name='Fake Mixer'><Destination name='Master Volume' leftVolume='700' "
                  L"rightVolume='700' mute='" + False() + L"'/></Device></Profile>",
                  site_->xml);

    Master().volume = {1};
    ASSERT_EQ(1, Restore());
    EXPECT_EQ(std::vector<DWORD>{700}, Master().volume);
}

// With no devices, capture finds nothing and restoring an empty profile reports no device. A
// device whose only line has neither volume nor mute gives nothing to store and no message.
TEST_F(MultimediaApiTest, NoMixerOrNothingToStore) {
    EXPECT_EQ(0, Capture());
    site_->xml = L"<Profile/>";
    EXPECT_EQ(0, Restore());
    EXPECT_EQ(std::vector<std::wstring>{L"no device"}, site_->Texts(2));

    FakeMixerDevice bare;
    bare.name = L"Bare";
    FakeMixerLine line;
    line.id = 1;
    line.name = L"Out";
    line.hasVolume = false;
    line.hasMute = false;
    bare.destinations = {line};
    mixer_.devices = {bare};
    site_->messages.clear();
    EXPECT_EQ(0, Capture());
    EXPECT_TRUE(site_->messages.empty());
}

// Device names match without regard to case, and the entry named x changes nothing. As the
// expected messages show, sources are applied in profile order with each mux before its volume.
// The second device keeps its values because no entry names it.
TEST_F(MultimediaApiTest, RestoreSetsLinesBackAndKeepsWhatItDoesNotStore) {
    FakeMixerDevice device = Mixer();
    FakeMixerLine surround;
    surround.id = 13;
    surround.name = L"Surround";
    surround.channels = 4;
    surround.volume = {1, 2, 3, 4};
    surround.hasMute = false;
    device.destinations[0].sources.push_back(surround);
    device.destinations[0].muxItems.push_back(13);
    device.destinations[0].muxSelected.push_back(false);
    FakeMixerDevice other = Mixer();
    other.name = L"Other Mixer";
    mixer_.devices = {device, other};
    site_->xml =
        L"<Profile><device NAME='x'/><Device name='FAKE MIXER'>"
        L"<Destination name='Master Volume' leftVolume='10' rightVolume='20' mute='" + True() + L"'>"
        L"<Source name='Line In' leftVolume='30' rightVolume='31' mux='selected'/>"
        L"<Source name='Microphone' leftVolume='40' mux='yes'/>"
        L"<Source name='Surround' leftVolume='50' rightVolume='60'/>"
        L"</Destination></Device></Profile>";

    ASSERT_EQ(1, Restore());
    EXPECT_EQ((std::vector<DWORD>{10, 20}), Master().volume);
    EXPECT_TRUE(Master().muted);
    // A mono line takes the left value only.
    EXPECT_EQ(std::vector<DWORD>{30}, Master().sources[0].volume);
    // Without both values the volume stays.
    EXPECT_EQ((std::vector<DWORD>{400, 500}), Master().sources[1].volume);
    // Channels beyond the second keep theirs.
    EXPECT_EQ((std::vector<DWORD>{50, 60, 3, 4}), Master().sources[2].volume);
    // Both marked sources are selected in turn: the later one wins.
    EXPECT_EQ((std::vector<bool>{false, true, false}), Master().muxSelected);
    // The unmatched mixer is left alone.
    EXPECT_EQ((std::vector<DWORD>{100, 200}), mixer_.devices[1].destinations[0].volume);
    EXPECT_EQ((std::vector<std::wstring>{L"[Fake Mixer]", L"[Fake Mixer : Master Volume]",
                                         L"volume set: Master Volume", L"mute set: Master Volume",
                                         L"mux set: Line In", L"volume set: Line In", L"mux set: Microphone",
                                         L"volume set: Surround"}),
              site_->Texts(0));
    EXPECT_TRUE(site_->Texts(2).empty());
}

// Each refused set is reported and the restore goes on to the next control and device. The device
// that cannot be opened adds one more message, and the overall result is 0.
TEST_F(MultimediaApiTest, FailuresAreReportedAndTheRestoreGoesOn) {
    FakeMixerDevice refusing = Mixer();
    refusing.refuseSets = true;
    FakeMixerDevice closed = Mixer();
    closed.name = L"Closed";
    closed.openable = false;
    mixer_.devices = {refusing, closed};
    site_->xml = L"<Profile><Device name='Fake Mixer'><Destination name='Master Volume' leftVolume='1' "
                 L"rightVolume='2' mute='0'><Source name='Microphone' mux='selected' mute='1'/></Destination>"
                 L"</Device><Device name='Closed'/></Profile>";
    EXPECT_EQ(0, Restore());
    EXPECT_EQ((std::vector<std::wstring>{L"volume refused: Master Volume", L"mute refused: Master Volume",
                                         L"mux refused: Microphone", L"mute refused: Microphone", L"unknown"}),
              site_->Texts(2));
}

// Covers a non-numeric volume, a non-boolean mute, text that is not XML and a wrong root. Each
// pass resets the fake, expects only a parse error and checks that the master volume is untouched.
TEST_F(MultimediaApiTest, AProfileThatCannotBeReadEndsTheRestoreWithTheMixerClosed) {
    for (const wchar_t* profile :
         {L"<Profile><Device name='Fake Mixer'><Destination name='Master Volume' leftVolume='loud' "
          L"rightVolume='1'/></Device></Profile>",
          L"<Profile><Device name='Fake Mixer'><Destination name='Master Volume' mute='maybe'/></Device></Profile>",
          L"not xml", L"<Sound/>"}) {
        mixer_.devices = {Mixer()};
        site_->xml = profile;
        site_->messages.clear();
        EXPECT_EQ(0, Restore()) << profile;
        EXPECT_EQ(std::vector<std::wstring>{L"parse error"}, site_->Texts(2)) << profile;
        EXPECT_EQ((std::vector<DWORD>{100, 200}), Master().volume);
    }
}

}  // namespace
}  // namespace velostra::test

namespace velostra::test {
namespace {

// Wine's waveform mixer exists once ALSA has a device: a null one, declared
// in the Linux home of the test's Wine (which Wine does not pass on as HOME)
// before this process first touches audio.
bool EnsureNullAudioDevice() {
    // The variable must hold an absolute Linux path. It is mapped onto the Z: drive with slashes
    // turned into backslashes, so a home of /h gives Z:\h\.asoundrc.
    char home[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VELOSTRA_LINUX_HOME", home, MAX_PATH) == 0 || home[0] != '/') {
        return false;
    }
    std::string path = std::string("Z:") + home + "/.asoundrc";
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    // An existing file is kept as it is; success means the file exists afterwards, whether written
    // now or not.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::ofstream(path.c_str()) << "pcm.!default { type null }\n";
    }
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class RealMixerTest : public SoundApiTest {};

// The mixer here keeps its values per process: moving them and restoring the
// first capture gives that capture again.
TEST_F(RealMixerTest, ADestinationsVolumeAndMuteRoundTrip) {
    ASSERT_TRUE(EnsureNullAudioDevice());
    ASSERT_GT(mixerGetNumDevs(), 0u) << "no mixer here";
    MultimediaApi api;
    ASSERT_EQ(S_OK, api.Initialize(object_.Get()));
    auto capture = [&] {
        long result = -1;
        EXPECT_EQ(S_OK, api.GetSystemConfiguration(&result));
        EXPECT_EQ(1, result);
        return site_->xml;
    };
    const std::wstring original = capture();
    // The first destination must start at full scale, 65535, so moving it to 1000 is a visible
    // change.
    ASSERT_NE(std::wstring::npos, original.find(L"<Destination name=\"Master Volume\" leftVolume=\"65535\""));

    // The test opens its own handle to reach the mixer's first destination; the zeroed struct asks
    // for destination 0.
    HMIXER mixer = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER));
    MIXERLINEW line = {};
    line.cbStruct = sizeof(line);
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerGetLineInfoW(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER));
    // The sets go through the API's own helpers, and the handle is closed before the next capture.
    EXPECT_TRUE(api.SetVolume(mixer, line.dwLineID, line.cChannels, 1000, 1000));
    EXPECT_TRUE(api.SetMute(mixer, line.dwLineID, true));
    mixerClose(mixer);
    const std::wstring moved = capture();
    EXPECT_NE(std::wstring::npos, moved.find(L"leftVolume=\"1000\" rightVolume=\"1000\" mute=\"" + True() + L"\""));

    // Restoring the first capture must record no errors and make a new capture match it exactly.
    site_->xml = original;
    long result = -1;
    ASSERT_EQ(S_OK, api.SetSystemConfiguration(&result));
    EXPECT_EQ(1, result);
    EXPECT_TRUE(site_->Texts(2).empty());
    EXPECT_EQ(original, capture());
}

}  // namespace
}  // namespace velostra::test
