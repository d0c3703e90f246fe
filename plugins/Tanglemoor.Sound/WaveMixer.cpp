/*
 * Forwards each WaveMixer call one to one to the matching waveform-mixer function, so the sound
 * back-end can be handed a fake instead of the system mixer. Calls on an open mixer cast the
 * HMIXER to HMIXEROBJ and add MIXER_OBJECTF_HMIXER, so the platform treats the value as an open
 * handle rather than a device index.
 */
#include "plugins/Tanglemoor.Sound/WaveMixer.h"

namespace {

HMIXEROBJ Object(HMIXER mixer) {
    return reinterpret_cast<HMIXEROBJ>(mixer);
}

class PlatformMixer final : public WaveMixer {
public:
    UINT GetDeviceCount() override { return mixerGetNumDevs(); }
    MMRESULT GetCaps(UINT device, MIXERCAPSW& caps) override {
        return mixerGetDevCapsW(device, &caps, sizeof(caps));
    }
    // The mixer is opened by device index (MIXER_OBJECTF_MIXER) with no callback (0, 0).
    MMRESULT Open(UINT device, HMIXER& mixer) override { return mixerOpen(&mixer, device, 0, 0, MIXER_OBJECTF_MIXER); }
    MMRESULT Close(HMIXER mixer) override { return mixerClose(mixer); }
    MMRESULT GetLineInfo(HMIXER mixer, MIXERLINEW& line, DWORD flags) override {
        return mixerGetLineInfoW(Object(mixer), &line, flags | MIXER_OBJECTF_HMIXER);
    }
    MMRESULT GetLineControls(HMIXER mixer, MIXERLINECONTROLSW& controls, DWORD flags) override {
        return mixerGetLineControlsW(Object(mixer), &controls, flags | MIXER_OBJECTF_HMIXER);
    }
    MMRESULT GetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS& details, DWORD flags) override {
        return mixerGetControlDetailsW(Object(mixer), &details, flags | MIXER_OBJECTF_HMIXER);
    }
    MMRESULT SetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS& details) override {
        // Setting always passes MIXER_SETCONTROLDETAILSF_VALUE, so the interface takes no flags
        // for it.
        return mixerSetControlDetails(Object(mixer), &details, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER);
    }
};

}  // namespace

WaveMixer& WaveMixer::System() {
    // A single function-local static, built on the first call and shared by every caller.
    static PlatformMixer platform;
    return platform;
}
