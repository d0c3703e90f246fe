#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

#include "plugins/Tanglemoor.Sound/WaveMixer.h"

namespace velostra::test {

// A mixer line with the controls a test gives it. A uniform control keeps
// one value for all channels and, like Wine's mixer, fills only the first of
// several values asked for.
struct FakeMixerLine {
    DWORD id = 0;
    std::wstring name;
    DWORD channels = 2;
    bool hasVolume = true;
    bool uniformVolume = false;
    std::vector<DWORD> volume;  // per channel, or one when uniform
    bool hasMute = true;
    bool muted = false;
    // A destination's input selector: the source line id of each item.
    std::vector<DWORD> muxItems;
    std::vector<bool> muxSelected;
    std::vector<FakeMixerLine> sources;
};

struct FakeMixerDevice {
    std::wstring name;
    std::vector<FakeMixerLine> destinations;
    bool openable = true;
    bool refuseSets = false;
};

class FakeMixer : public WaveMixer {
public:
    UINT GetDeviceCount() override { return static_cast<UINT>(devices.size()); }
    MMRESULT GetCaps(UINT device, MIXERCAPSW& caps) override;
    MMRESULT Open(UINT device, HMIXER& mixer) override;
    MMRESULT Close(HMIXER mixer) override;
    MMRESULT GetLineInfo(HMIXER mixer, MIXERLINEW& line, DWORD flags) override;
    MMRESULT GetLineControls(HMIXER mixer, MIXERLINECONTROLSW& controls, DWORD flags) override;
    MMRESULT GetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS& details, DWORD flags) override;
    MMRESULT SetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS& details) override;

    std::vector<FakeMixerDevice> devices;
    int opens = 0;
    int closes = 0;

private:
    FakeMixerDevice* Device(HMIXER mixer);
    FakeMixerLine* Line(HMIXER mixer, DWORD lineId);
};

}  // namespace velostra::test
