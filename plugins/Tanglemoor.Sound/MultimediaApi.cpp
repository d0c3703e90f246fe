/*
 * Records and restores the settings of the waveform mixer devices, reaching the system only
 * through the mixer_ function table. Capture writes a Device element per mixer that opens, a
 * Destination per destination line and a Source per connected source line. Each carries its volume
 * pair and mute when those controls exist, and the source that a destination's multiplexer selects
 * is marked. Restore walks the live mixers again, matches devices, destinations and sources to
 * stored elements by name, and sets volume, mute and multiplexer, collecting one success flag.
 */
#include "plugins/Tanglemoor.Sound/MultimediaApi.h"

#include <comdef.h>

#include <string>
#include <utility>
#include <vector>


using Microsoft::WRL::ComPtr;
using VelostraCppLib::SiteContext;

namespace {

// An open mixer, closed on every way out.
class OpenMixer {
public:
    // A failed Open leaves the handle null, which callers check; copying is deleted so Close runs
    // once per opened mixer.
    OpenMixer(WaveMixer& functions, UINT device) : functions_(functions) {
        if (functions_.Open(device, mixer_) != MMSYSERR_NOERROR) {
            mixer_ = nullptr;
        }
    }
    ~OpenMixer() {
        if (mixer_ != nullptr) {
            functions_.Close(mixer_);
        }
    }
    OpenMixer(const OpenMixer&) = delete;
    OpenMixer& operator=(const OpenMixer&) = delete;

    HMIXER Get() const { return mixer_; }

private:
    WaveMixer& functions_;
    HMIXER mixer_ = nullptr;
};

// Zero-filled details of one control; values is the number of items per
// channel (1 unless the control has several items).
template <class Item>
struct ControlDetails {
    // A count of zero is taken as one when sizing values and cChannels, but cMultipleItems keeps
    // the count given. Example: two channels and no items give two values; one channel and four
    // items give four.
    ControlDetails(const MIXERCONTROLW& control, DWORD channels, DWORD items = 0)
        : values((channels == 0 ? 1 : channels) * (items == 0 ? 1 : items)) {
        details.cbStruct = sizeof(details);
        details.dwControlID = control.dwControlID;
        details.cChannels = channels == 0 ? 1 : channels;
        details.cMultipleItems = items;
        details.cbDetails = sizeof(Item);
        // paDetails points into values, so values must not grow or be replaced while details is
        // passed to the mixer.
        details.paDetails = values.data();
    }

    MIXERCONTROLDETAILS details = {};
    std::vector<Item> values;
};

// The number of values a control holds per item: one for a uniform control.
DWORD ControlChannels(const MIXERCONTROLW& control, DWORD lineChannels) {
    // Example: a uniform volume control on a stereo line holds one value; a non-uniform one holds
    // two.
    return (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0 || lineChannels == 0 ? 1 : lineChannels;
}

// Passed as the source index to mean the destination line itself rather than one of its sources.
constexpr DWORD kDestinationLine = 0xFFFFFFFF;

}  // namespace

bool MultimediaApi::ReadLine(HMIXER mixer, DWORD destination, DWORD source, MIXERLINEW& line) {
    // The line is cleared and sized before each query, so no field from an earlier value reaches
    // the mixer call.
    line = {};
    line.cbStruct = sizeof(line);
    line.dwDestination = destination;
    if (source == kDestinationLine) {
        return mixer_.GetLineInfo(mixer, line, MIXER_GETLINEINFOF_DESTINATION) == MMSYSERR_NOERROR;
    }
    line.dwSource = source;
    return mixer_.GetLineInfo(mixer, line, MIXER_GETLINEINFOF_SOURCE) == MMSYSERR_NOERROR;
}

// Matches by the live line's name; line stays filled for the caller, which uses its id, channel
// count and connections.
ComPtr<IXMLDOMElement> MultimediaApi::StoredLine(HMIXER mixer, DWORD destination, DWORD source,
                                                IXMLDOMElement* parent, MIXERLINEW& line) {
    if (!ReadLine(mixer, destination, source, line)) {
        return nullptr;
    }
    return sound_xml::FindChildElement(parent, L"name", line.szName);
}

HRESULT MultimediaApi::GetSystemConfiguration(long* result) {
    return VelostraCppLib::GuardedResult(result, [&] { return Capture(); });
}

HRESULT MultimediaApi::SetSystemConfiguration(long* result) {
    return VelostraCppLib::GuardedResult(result, [&] { return Restore(); });
}

// Asks for the single control of the given type on the line; returns false when the line has none.
bool MultimediaApi::FindControl(HMIXER mixer, DWORD lineId, DWORD type, MIXERCONTROLW& control) {
    control = {};
    control.cbStruct = sizeof(control);
    MIXERLINECONTROLSW controls = {};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = lineId;
    controls.dwControlType = type;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(control);
    controls.pamxctrl = &control;
    return mixer_.GetLineControls(mixer, controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR;
}

bool MultimediaApi::GetVolume(HMIXER mixer, DWORD lineId, DWORD channels, DWORD& left, DWORD& right) {
    MIXERCONTROLW control;
    if (!FindControl(mixer, lineId, MIXERCONTROL_CONTROLTYPE_VOLUME, control)) {
        return false;
    }
    ControlDetails<MIXERCONTROLDETAILS_UNSIGNED> volume(control, ControlChannels(control, channels));
    if (mixer_.GetControlDetails(mixer, volume.details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR) {
        return false;
    }
    // Example: a uniform control returns one value, say 30000, and both left and right become
    // 30000; a stereo control gives value 0 to left and value 1 to right.
    left = volume.values[0].dwValue;
    right = volume.values.size() >= 2 ? volume.values[1].dwValue : left;
    return true;
}

bool MultimediaApi::SetVolume(HMIXER mixer, DWORD lineId, DWORD channels, DWORD left, DWORD right) {
    MIXERCONTROLW control;
    if (!FindControl(mixer, lineId, MIXERCONTROL_CONTROLTYPE_VOLUME, control)) {
        return false;
    }
    ControlDetails<MIXERCONTROLDETAILS_UNSIGNED> volume(control, ControlChannels(control, channels));
    // With more than two values, the current ones are read first, so only the first two channels
    // change and the rest keep their levels. With one or two values nothing is read, and on a
    // one-value control only left is written.
    if (volume.values.size() > 2 &&
        mixer_.GetControlDetails(mixer, volume.details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR) {
        return false;
    }
    volume.values[0].dwValue = left;
    if (volume.values.size() >= 2) {
        volume.values[1].dwValue = right;
    }
    return mixer_.SetControlDetails(mixer, volume.details) == MMSYSERR_NOERROR;
}

bool MultimediaApi::GetMute(HMIXER mixer, DWORD lineId, bool& muted) {
    MIXERCONTROLW control;
    if (!FindControl(mixer, lineId, MIXERCONTROL_CONTROLTYPE_MUTE, control)) {
        return false;
    }
    ControlDetails<MIXERCONTROLDETAILS_BOOLEAN> mute(control, 1);
    if (mixer_.GetControlDetails(mixer, mute.details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR) {
        return false;
    }
    muted = mute.values[0].fValue != 0;
    return true;
}

bool MultimediaApi::SetMute(HMIXER mixer, DWORD lineId, bool muted) {
    MIXERCONTROLW control;
    if (!FindControl(mixer, lineId, MIXERCONTROL_CONTROLTYPE_MUTE, control)) {
        return false;
    }
    ControlDetails<MIXERCONTROLDETAILS_BOOLEAN> mute(control, 1);
    mute.values[0].fValue = muted ? 1 : 0;
    return mixer_.SetControlDetails(mixer, mute.details) == MMSYSERR_NOERROR;
}

bool MultimediaApi::ReadMuxItems(HMIXER mixer, DWORD destinationLineId, MIXERCONTROLW& control,
                                 std::vector<MIXERCONTROLDETAILS_LISTTEXTW>& items) {
    // A line without a multiplexer, or one that lists no items, has no selection to read or set.
    if (!FindControl(mixer, destinationLineId, MIXERCONTROL_CONTROLTYPE_MUX, control) ||
        control.cMultipleItems == 0) {
        return false;
    }
    // The list texts pair each item with a line id in dwParam1, which the selection code compares
    // with source line ids.
    ControlDetails<MIXERCONTROLDETAILS_LISTTEXTW> texts(control, 1, control.cMultipleItems);
    if (mixer_.GetControlDetails(mixer, texts.details, MIXER_GETCONTROLDETAILSF_LISTTEXT) != MMSYSERR_NOERROR) {
        return false;
    }
    items = std::move(texts.values);
    return true;
}

bool MultimediaApi::GetMuxSelection(HMIXER mixer, DWORD destinationLineId, DWORD& sourceLineId) {
    MIXERCONTROLW control;
    std::vector<MIXERCONTROLDETAILS_LISTTEXTW> items;
    if (!ReadMuxItems(mixer, destinationLineId, control, items)) {
        return false;
    }
    // The values come back in the same item order as the texts, so one index refers to the same
    // source in both; the first set value wins.
    ControlDetails<MIXERCONTROLDETAILS_BOOLEAN> values(control, 1, control.cMultipleItems);
    if (mixer_.GetControlDetails(mixer, values.details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR) {
        return false;
    }
    for (size_t item = 0; item < values.values.size(); ++item) {
        if (values.values[item].fValue != 0) {
            sourceLineId = items[item].dwParam1;
            return true;
        }
    }
    return false;
}

bool MultimediaApi::SetMuxSelection(HMIXER mixer, DWORD destinationLineId, DWORD sourceLineId) {
    MIXERCONTROLW control;
    std::vector<MIXERCONTROLDETAILS_LISTTEXTW> items;
    if (!ReadMuxItems(mixer, destinationLineId, control, items)) {
        return false;
    }
    ControlDetails<MIXERCONTROLDETAILS_BOOLEAN> values(control, 1, control.cMultipleItems);
    // Every item is written, selected only where its line id matches, so with no match all items
    // are sent cleared.
    for (size_t item = 0; item < values.values.size(); ++item) {
        values.values[item].fValue = items[item].dwParam1 == sourceLineId ? 1 : 0;
    }
    return mixer_.SetControlDetails(mixer, values.details) == MMSYSERR_NOERROR;
}

// True when either the volume or the mute control answered; a line with neither leaves its element
// without control attributes.
bool MultimediaApi::CaptureLine(HMIXER mixer, const MIXERLINEW& line, IXMLDOMElement* element) {
    bool found = false;
    DWORD left = 0;
    DWORD right = 0;
    if (GetVolume(mixer, line.dwLineID, line.cChannels, left, right)) {
        sound_xml::SetUnsigned(element, L"leftVolume", left);
        sound_xml::SetUnsigned(element, L"rightVolume", right);
        found = true;
    }
    bool muted = false;
    if (GetMute(mixer, line.dwLineID, muted)) {
        sound_xml::SetBool(element, L"mute", muted);
        found = true;
    }
    return found;
}

long MultimediaApi::Capture() {
    ComPtr<IXMLDOMDocument2> document = sound_xml::CreateDocument();
    ComPtr<IXMLDOMElement> profile = sound_xml::CreateProfile(document.Get());
    const UINT devices = mixer_.GetDeviceCount();
    bool found = false;
    for (UINT index = 0; index < devices; ++index) {
        MIXERCAPSW caps = {};
        // Mixers whose caps cannot be read, or that fail to open, are left out of the profile
        // entirely.
        if (mixer_.GetCaps(index, caps) != MMSYSERR_NOERROR) {
            continue;
        }
        const OpenMixer mixer(mixer_, index);
        if (mixer.Get() == nullptr) {
            continue;
        }
        // Device and Destination elements are appended at once and stay in the document even when
        // none of their lines had a control; only found decides whether anything is saved.
        ComPtr<IXMLDOMElement> device = sound_xml::AppendElement(document.Get(), profile.Get(), L"Device");
        // The product name is bounded by MAXPNAMELEN in case it fills the array without a
        // terminator.
        sound_xml::SetText(device.Get(), L"name", std::wstring(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN)));
        for (DWORD d = 0; d < caps.cDestinations; ++d) {
            MIXERLINEW destination;
            if (!ReadLine(mixer.Get(), d, kDestinationLine, destination)) {
                continue;
            }
            ComPtr<IXMLDOMElement> element = sound_xml::AppendElement(document.Get(), device.Get(), L"Destination");
            sound_xml::SetText(element.Get(), L"name", destination.szName);
            // CaptureLine comes first so it runs for every line even after found is set.
            found = CaptureLine(mixer.Get(), destination, element.Get()) || found;
            DWORD selected = 0;
            // The selection is read once per destination and compared with each source line id
            // below.
            const bool hasSelection = GetMuxSelection(mixer.Get(), destination.dwLineID, selected);
            for (DWORD s = 0; s < destination.cConnections; ++s) {
                MIXERLINEW source;
                if (!ReadLine(mixer.Get(), d, s, source)) {
                    continue;
                }
                ComPtr<IXMLDOMElement> sourceElement =
                    sound_xml::AppendElement(document.Get(), element.Get(), L"Source");
                sound_xml::SetText(sourceElement.Get(), L"name", source.szName);
                found = CaptureLine(mixer.Get(), source, sourceElement.Get()) || found;
                if (hasSelection && selected == source.dwLineID) {
                    sound_xml::SetText(sourceElement.Get(), L"mux", L"selected");
                }
            }
        }
    }
    // With no control read on any line, the stored configuration is left untouched and 0 is
    // returned.
    if (!found) {
        return 0;
    }
    PutConfigurationXml(sound_xml::DocumentText(document.Get()));
    return 1;
}

void MultimediaApi::RestoreLine(HMIXER mixer, const MIXERLINEW& line, IXMLDOMElement* stored, bool& success) {
    const std::wstring name = line.szName;
    // Volume is set only when both halves are stored; the live line's name labels the prompts.
    if (sound_xml::HasAttribute(stored, L"leftVolume") && sound_xml::HasAttribute(stored, L"rightVolume")) {
        const DWORD left = sound_xml::ToUnsigned(sound_xml::Required(stored, L"leftVolume"));
        const DWORD right = sound_xml::ToUnsigned(sound_xml::Required(stored, L"rightVolume"));
        ReportSet(SetVolume(mixer, line.dwLineID, line.cChannels, left, right), L"SucceededToSetVolume",
                  L"FailedToSetVolume", name, success);
    }
    if (sound_xml::HasAttribute(stored, L"mute")) {
        const bool muted = sound_xml::ToBool(sound_xml::Required(stored, L"mute"));
        ReportSet(SetMute(mixer, line.dwLineID, muted), L"SucceededToSetMute", L"FailedToSetMute", name, success);
    }
}

long MultimediaApi::Restore() {
    const SiteContext context = Context();
    ComPtr<IXMLDOMElement> profile = LoadStoredProfile();
    if (!profile) {
        return 0;
    }
    const UINT devices = mixer_.GetDeviceCount();
    // Only the absence of any mixer is reported as NotFoundDevice; a mixer whose product name is
    // not in the profile is skipped silently.
    if (devices == 0) {
        context.PromptText(PromptPriorityError, L"NotFoundDevice");
        return 0;
    }
    return ReportingParseErrors([&]() -> long {
        bool success = true;
        for (UINT index = 0; index < devices; ++index) {
            MIXERCAPSW caps = {};
            if (mixer_.GetCaps(index, caps) != MMSYSERR_NOERROR) {
                continue;
            }
            const std::wstring deviceName(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN));
            ComPtr<IXMLDOMElement> device = sound_xml::FindChildElement(profile.Get(), L"name", deviceName);
            if (!device) {
                continue;
            }
            // Unlike capture, a matched mixer that fails to open counts as a failure.
            const OpenMixer mixer(mixer_, index);
            if (mixer.Get() == nullptr) {
                context.PromptText(PromptPriorityError, L"UnknownError");
                success = false;
                continue;
            }
            context.Prompt(PromptPriorityInformation, L"[" + deviceName + L"]");
            for (DWORD d = 0; d < caps.cDestinations; ++d) {
                MIXERLINEW destination;
                // Destinations are looked up among the stored device's children, and sources only
                // among the stored destination's children.
                const ComPtr<IXMLDOMElement> stored =
                    StoredLine(mixer.Get(), d, kDestinationLine, device.Get(), destination);
                if (!stored) {
                    continue;
                }
                context.Prompt(PromptPriorityInformation,
                               L"[" + deviceName + L" : " + std::wstring(destination.szName) + L"]");
                RestoreLine(mixer.Get(), destination, stored.Get(), success);
                for (DWORD s = 0; s < destination.cConnections; ++s) {
                    MIXERLINEW source;
                    const ComPtr<IXMLDOMElement> storedSource = StoredLine(mixer.Get(), d, s, stored.Get(), source);
                    if (!storedSource) {
                        continue;
                    }
                    // The multiplexer is switched to this source before the source's own volume
                    // and mute are applied; only the attribute's presence matters, not its value.
                    if (sound_xml::HasAttribute(storedSource.Get(), L"mux")) {
                        ReportSet(SetMuxSelection(mixer.Get(), destination.dwLineID, source.dwLineID),
                                  L"SucceededToSetMux", L"FailedToSetMux", source.szName, success);
                    }
                    RestoreLine(mixer.Get(), source, storedSource.Get(), success);
                }
            }
        }
        // Returns 1 only when every open, multiplexer, volume and mute step succeeded.
        return success ? 1 : 0;
    });
}
