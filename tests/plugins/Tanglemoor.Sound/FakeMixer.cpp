/*
 * Fakes the waveform mixer calls over FakeMixerDevice values a test fills in, so reads and sets go
 * straight to those structs. Open turns a device index into a handle and Device turns it back,
 * while Line finds a destination or source by id. GetLineControls builds control ids from a line
 * id and a kind, and the detail calls split them again to find the line and the control. The opens
 * and closes counters let a test check that each open mixer was closed, and refuseSets makes a
 * device fail sets that pass the parameter checks.
 */
#include "FakeMixer.h"

namespace velostra::test {
namespace {

// Control ids: the line id times four plus the kind.
enum Kind : DWORD { kVolume = 1, kMute = 2, kMux = 3 };

// Kinds stay below 4, so the detail calls recover both parts. The mute of line id 12 is 12 * 4 + 2
// = 50, and 50 / 4 = 12 with 50 % 4 = 2. A remainder of 0 matches no kind and is refused.
DWORD ControlId(DWORD lineId, Kind kind) {
    return lineId * 4 + kind;
}

// _TRUNCATE cuts a name that does not fit the fixed field instead of failing.
void Copy(const std::wstring& text, WCHAR* field, size_t size) {
    wcsncpy_s(field, size, text.c_str(), _TRUNCATE);
}

}  // namespace

// The caps are zeroed before filling, so only the name and the destination count carry values.
MMRESULT FakeMixer::GetCaps(UINT device, MIXERCAPSW& caps) {
    if (device >= devices.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    caps = {};
    Copy(devices[device].name, caps.szPname, MAXPNAMELEN);
    caps.cDestinations = static_cast<DWORD>(devices[device].destinations.size());
    return MMSYSERR_NOERROR;
}

// Handles are the device index plus one, so device 0 never yields a null handle. Each successful
// open is counted so a test can balance it against closes.
MMRESULT FakeMixer::Open(UINT device, HMIXER& mixer) {
    if (device >= devices.size() || !devices[device].openable) {
        return MMSYSERR_NODRIVER;
    }
    ++opens;
    mixer = reinterpret_cast<HMIXER>(static_cast<UINT_PTR>(device + 1));
    return MMSYSERR_NOERROR;
}

// Only a handle that maps to a device is counted as closed.
MMRESULT FakeMixer::Close(HMIXER mixer) {
    if (Device(mixer) == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    ++closes;
    return MMSYSERR_NOERROR;
}

// Reverses Open: 0 and values past the device count give null.
FakeMixerDevice* FakeMixer::Device(HMIXER mixer) {
    const UINT_PTR index = reinterpret_cast<UINT_PTR>(mixer);
    return index >= 1 && index <= devices.size() ? &devices[index - 1] : nullptr;
}

// Searches each destination and then its sources, returning the first line with lineId, so a
// repeated id finds only its first holder.
FakeMixerLine* FakeMixer::Line(HMIXER mixer, DWORD lineId) {
    FakeMixerDevice* device = Device(mixer);
    if (device == nullptr) {
        return nullptr;
    }
    for (FakeMixerLine& destination : device->destinations) {
        if (destination.id == lineId) {
            return &destination;
        }
        for (FakeMixerLine& source : destination.sources) {
            if (source.id == lineId) {
                return &source;
            }
        }
    }
    return nullptr;
}

// The flags are compared whole, so a query flag combined with any other bit gets
// MMSYSERR_INVALFLAG. dwDestination picks the destination, and for a source query dwSource picks
// among its sources. The long and short names both get the line's name, each cut to its field.
MMRESULT FakeMixer::GetLineInfo(HMIXER mixer, MIXERLINEW& line, DWORD flags) {
    FakeMixerDevice* device = Device(mixer);
    if (device == nullptr || line.cbStruct != sizeof(line) || line.dwDestination >= device->destinations.size()) {
        return MMSYSERR_INVALPARAM;
    }
    FakeMixerLine* found = &device->destinations[line.dwDestination];
    if (flags == MIXER_GETLINEINFOF_SOURCE) {
        if (line.dwSource >= found->sources.size()) {
            return MMSYSERR_INVALPARAM;
        }
        found = &found->sources[line.dwSource];
    } else if (flags != MIXER_GETLINEINFOF_DESTINATION) {
        return MMSYSERR_INVALFLAG;
    }
    line.dwLineID = found->id;
    line.cChannels = found->channels;
    line.cConnections = static_cast<DWORD>(found->sources.size());
    Copy(found->name, line.szName, MIXER_LONG_NAME_CHARS);
    Copy(found->name, line.szShortName, MIXER_SHORT_NAME_CHARS);
    return MMSYSERR_NOERROR;
}

// Only a single control fetched by type is served, and a line without the asked control gives
// MIXERR_INVALCONTROL. The returned id encodes the line and the kind.
MMRESULT FakeMixer::GetLineControls(HMIXER mixer, MIXERLINECONTROLSW& controls, DWORD flags) {
    FakeMixerLine* line = Line(mixer, controls.dwLineID);
    if (line == nullptr || flags != MIXER_GETLINECONTROLSF_ONEBYTYPE || controls.cControls != 1 ||
        controls.cbmxctrl != sizeof(MIXERCONTROLW) || controls.pamxctrl == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    MIXERCONTROLW& control = *controls.pamxctrl;
    control = {};
    control.cbStruct = sizeof(control);
    control.dwControlType = controls.dwControlType;
    switch (controls.dwControlType) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
        if (!line->hasVolume) {
            return MIXERR_INVALCONTROL;
        }
        control.dwControlID = ControlId(line->id, kVolume);
        control.fdwControl = line->uniformVolume ? MIXERCONTROL_CONTROLF_UNIFORM : 0;
        return MMSYSERR_NOERROR;
    case MIXERCONTROL_CONTROLTYPE_MUTE:
        if (!line->hasMute) {
            return MIXERR_INVALCONTROL;
        }
        control.dwControlID = ControlId(line->id, kMute);
        // Mute is always reported as uniform, so it carries one value.
        control.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
        return MMSYSERR_NOERROR;
    case MIXERCONTROL_CONTROLTYPE_MUX:
        if (line->muxItems.empty()) {
            return MIXERR_INVALCONTROL;
        }
        control.dwControlID = ControlId(line->id, kMux);
        control.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
        // The item count is what the detail calls later require in cMultipleItems.
        control.cMultipleItems = static_cast<DWORD>(line->muxItems.size());
        return MMSYSERR_NOERROR;
    default:
        return MIXERR_INVALCONTROL;
    }
}

MMRESULT FakeMixer::GetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS& details, DWORD flags) {
    // The line comes from the control id divided by 4, and the kind from the remainder.
    FakeMixerLine* line = Line(mixer, details.dwControlID / 4);
    if (line == nullptr || details.cbStruct != sizeof(details) || details.paDetails == nullptr ||
        details.cChannels == 0) {
        return MMSYSERR_INVALPARAM;
    }
    switch (details.dwControlID % 4) {
    case kVolume: {
        if (details.cbDetails != sizeof(MIXERCONTROLDETAILS_UNSIGNED) || details.cMultipleItems != 0 ||
            details.cChannels > line->channels) {
            return MMSYSERR_INVALPARAM;
        }
        auto* values = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details.paDetails);
        // A uniform volume fills only the first value however many channels are asked: with
        // cChannels 2 only values[0] is written.
        const DWORD filled = line->uniformVolume ? 1 : details.cChannels;
        for (DWORD channel = 0; channel < filled; ++channel) {
            values[channel].dwValue = line->volume[channel];
        }
        return MMSYSERR_NOERROR;
    }
    case kMute:
        if (details.cbDetails != sizeof(MIXERCONTROLDETAILS_BOOLEAN) || details.cMultipleItems != 0) {
            return MMSYSERR_INVALPARAM;
        }
        static_cast<MIXERCONTROLDETAILS_BOOLEAN*>(details.paDetails)[0].fValue = line->muted ? 1 : 0;
        return MMSYSERR_NOERROR;
    case kMux: {
        if (details.cChannels != 1 || details.cMultipleItems != line->muxItems.size()) {
            return MMSYSERR_INVALPARAM;
        }
        // With the list-text flag, each item's dwParam1 is the source line id it selects and every
        // name is the same placeholder. Otherwise each item gets its selected state as a boolean.
        for (size_t item = 0; item < line->muxItems.size(); ++item) {
            if (flags == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
                if (details.cbDetails != sizeof(MIXERCONTROLDETAILS_LISTTEXTW)) {
                    return MMSYSERR_INVALPARAM;
                }
                auto& text = static_cast<MIXERCONTROLDETAILS_LISTTEXTW*>(details.paDetails)[item];
                text.dwParam1 = line->muxItems[item];
                Copy(L"item", text.szName, MIXER_LONG_NAME_CHARS);
            } else {
                if (details.cbDetails != sizeof(MIXERCONTROLDETAILS_BOOLEAN)) {
                    return MMSYSERR_INVALPARAM;
                }
                static_cast<MIXERCONTROLDETAILS_BOOLEAN*>(details.paDetails)[item].fValue =
                    line->muxSelected[item] ? 1 : 0;
            }
        }
        return MMSYSERR_NOERROR;
    }
    default:
        return MIXERR_INVALCONTROL;
    }
}

MMRESULT FakeMixer::SetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS& details) {
    FakeMixerLine* line = Line(mixer, details.dwControlID / 4);
    if (line == nullptr || details.cbStruct != sizeof(details) || details.paDetails == nullptr ||
        details.cChannels == 0) {
        return MMSYSERR_INVALPARAM;
    }
    // Checked after the parameters, so a malformed request still gets MMSYSERR_INVALPARAM from a
    // refusing device. Device cannot be null here because Line found the line through it.
    if (Device(mixer)->refuseSets) {
        return MMSYSERR_ERROR;
    }
    switch (details.dwControlID % 4) {
    case kVolume: {
        if (details.cChannels > line->channels) {
            return MMSYSERR_INVALPARAM;
        }
        const auto* values = static_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(details.paDetails);
        // A uniform volume stores only the first value sent.
        const DWORD stored = line->uniformVolume ? 1 : details.cChannels;
        for (DWORD channel = 0; channel < stored; ++channel) {
            line->volume[channel] = values[channel].dwValue;
        }
        return MMSYSERR_NOERROR;
    }
    case kMute:
        // Only the first boolean is read, whatever cChannels says.
        line->muted = static_cast<const MIXERCONTROLDETAILS_BOOLEAN*>(details.paDetails)[0].fValue != 0;
        return MMSYSERR_NOERROR;
    case kMux:
        if (details.cChannels != 1 || details.cMultipleItems != line->muxItems.size()) {
            return MMSYSERR_INVALPARAM;
        }
        // Every item's state is replaced, so the caller's array decides every item at once, not
        // just the one it selects.
        for (size_t item = 0; item < line->muxItems.size(); ++item) {
            line->muxSelected[item] = static_cast<const MIXERCONTROLDETAILS_BOOLEAN*>(details.paDetails)[item].fValue != 0;
        }
        return MMSYSERR_NOERROR;
    default:
        return MIXERR_INVALCONTROL;
    }
}

}  // namespace velostra::test
