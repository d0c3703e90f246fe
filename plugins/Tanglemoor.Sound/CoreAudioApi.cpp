/*
 * Records and restores Core Audio settings as XML. Capture opens each active or unplugged endpoint
 * through its device topology. For each one it builds an EndPoint element with the endpoint's id,
 * description and flow, the Part elements that AppendPart collects from the adapter's topology,
 * and the endpoint's own mute and levels. Restore matches live endpoints to stored ones by id,
 * finds each stored Part again by local id with FindPart, and applies its controls. One success
 * flag, passed by reference through RestorePart and RestoreEndpointControls, decides the result.
 */
#include "plugins/Tanglemoor.Sound/CoreAudioApi.h"

#include <comdef.h>
#include <endpointvolume.h>
#include <propidl.h>

#include <string>
#include <vector>

#include "plugins/Tanglemoor.Sound/VolumeText.h"

using Microsoft::WRL::ComPtr;
using VelostraCppLib::SiteContext;

namespace {

// PKEY_Device_DeviceDesc: the platform headers define it only for one unit.
const PROPERTYKEY kDeviceDescription = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 2};

// Turns a failed HRESULT into a thrown _com_error; success codes, S_FALSE included, pass through.
void Check(HRESULT hr) {
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

// A text the platform allocated with CoTaskMemAlloc.
std::wstring TakeTaskText(LPWSTR text) {
    // A null text becomes empty; the text is copied before the buffer is freed, and the buffer is
    // freed in every case.
    std::wstring result = text != nullptr ? text : L"";
    CoTaskMemFree(text);
    return result;
}

// Returns null instead of throwing when the part lacks the control, so callers just skip it. The
// argument order differs from IMMDevice::Activate below.
template <class Interface>
ComPtr<Interface> ActivatePart(IPart* part) {
    ComPtr<Interface> control;
    if (FAILED(part->Activate(CLSCTX_ALL, __uuidof(Interface), reinterpret_cast<void**>(control.GetAddressOf())))) {
        control.Reset();
    }
    return control;
}

template <class Interface>
ComPtr<Interface> ActivateDevice(IMMDevice* device) {
    ComPtr<Interface> control;
    if (FAILED(device->Activate(__uuidof(Interface), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(control.GetAddressOf())))) {
        control.Reset();
    }
    return control;
}

// The parts next to this one in the flow's direction: outgoing for "Out",
// incoming for "In". Null when they cannot be listed.
ComPtr<IPartsList> NextParts(IPart* part, DataFlow flow) {
    ComPtr<IPartsList> parts;
    const HRESULT hr = flow == Out ? part->EnumPartsOutgoing(parts.GetAddressOf())
                                   : part->EnumPartsIncoming(parts.GetAddressOf());
    if (FAILED(hr)) {
        parts.Reset();
    }
    return parts;
}

// The levels of channels 0, 1, ... up to the first that cannot be read.
template <class Read>
std::wstring ReadLevels(UINT count, Read&& read) {
    // Items are concatenated in channel order. Example: with four channels where reading channel 2
    // fails, only channels 0 and 1 appear; a count of zero gives an empty string.
    std::wstring text;
    for (UINT channel = 0; channel < count; ++channel) {
        float level = 0;
        if (FAILED(read(channel, &level))) {
            break;
        }
        text += FormatVolumeItem(level);
    }
    return text;
}

// One endpoint as both directions need it: its id, description, the flow of
// its own connector and the adapter-side part that its connector joins.
struct Endpoint {
    // id is matched against stored profiles and name is the description, empty when it is missing
    // or not a string. flow picks the walk direction, and adapter is where every topology walk
    // starts.
    std::wstring id;
    std::wstring name;
    DataFlow flow = In;
    ComPtr<IPart> adapter;
};

// Returns false at the first failing step and leaves any earlier fields set, so callers drop the
// endpoint on false. The adapter is the part behind whatever connector 0 of the device topology is
// connected to.
bool OpenEndpoint(IMMDevice* device, Endpoint& endpoint) {
    ComPtr<IDeviceTopology> topology = ActivateDevice<IDeviceTopology>(device);
    ComPtr<IConnector> connector;
    ComPtr<IConnector> adapterConnector;
    if (!topology || FAILED(topology->GetConnector(0, connector.GetAddressOf())) ||
        FAILED(connector->GetConnectedTo(adapterConnector.GetAddressOf())) ||
        FAILED(adapterConnector->QueryInterface(__uuidof(IPart),
                                                reinterpret_cast<void**>(endpoint.adapter.GetAddressOf())))) {
        return false;
    }
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id))) {
        return false;
    }
    endpoint.id = TakeTaskText(id);
    ComPtr<IPropertyStore> properties;
    if (FAILED(device->OpenPropertyStore(STGM_READ, properties.GetAddressOf()))) {
        return false;
    }
    PROPVARIANT description;
    PropVariantInit(&description);
    const HRESULT read = properties->GetValue(kDeviceDescription, &description);
    if (SUCCEEDED(read) && description.vt == VT_LPWSTR && description.pwszVal != nullptr) {
        endpoint.name = description.pwszVal;
    }
    PropVariantClear(&description);
    // A failed description read fails the endpoint, but a value of another type only leaves the
    // name empty.
    return SUCCEEDED(read) && SUCCEEDED(connector->GetDataFlow(&endpoint.flow));
}

}  // namespace

CoreAudioApi::CoreAudioApi(EnumeratorFactory factory) : factory_(std::move(factory)) {}

CoreAudioApi::EnumeratorFactory CoreAudioApi::SystemEnumerator() {
    return [](IMMDeviceEnumerator** enumerator) {
        return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(enumerator));
    };
}

HRESULT CoreAudioApi::GetSystemConfiguration(long* result) {
    return VelostraCppLib::GuardedResult(result, [&] { return Capture(); });
}

HRESULT CoreAudioApi::SetSystemConfiguration(long* result) {
    return VelostraCppLib::GuardedResult(result, [&] { return Restore(); });
}

ComPtr<IMMDeviceCollection> CoreAudioApi::Endpoints() {
    ComPtr<IMMDeviceEnumerator> enumerator;
    Check(factory_(enumerator.GetAddressOf()));
    // A factory may succeed yet hand back nothing; that is thrown as E_POINTER instead of being
    // dereferenced later.
    if (!enumerator) {
        _com_issue_error(E_POINTER);
    }
    ComPtr<IMMDeviceCollection> endpoints;
    // Unplugged endpoints are listed too, so their settings are captured and restored like those
    // of active ones.
    Check(enumerator->EnumAudioEndpoints(eAll, DEVICE_STATE_ACTIVE | DEVICE_STATE_UNPLUGGED,
                                         endpoints.GetAddressOf()));
    return endpoints;
}

long CoreAudioApi::Capture() {
    ComPtr<IXMLDOMDocument2> document = sound_xml::CreateDocument();
    ComPtr<IXMLDOMElement> profile = sound_xml::CreateProfile(document.Get());
    ComPtr<IMMDeviceCollection> endpoints = Endpoints();
    UINT count = 0;
    // Failing to list or count the endpoints throws, while a single endpoint that cannot be
    // fetched or opened is skipped.
    Check(endpoints->GetCount(&count));
    bool found = false;
    for (UINT index = 0; index < count; ++index) {
        ComPtr<IMMDevice> device;
        Endpoint endpoint;
        if (FAILED(endpoints->Item(index, device.GetAddressOf())) || !OpenEndpoint(device.Get(), endpoint)) {
            continue;
        }
        // The element is created without a parent and joins the profile only once something was
        // stored in it, so an endpoint with no readable control leaves no trace.
        ComPtr<IXMLDOMElement> element = sound_xml::AppendElement(document.Get(), nullptr, L"EndPoint");
        sound_xml::SetText(element.Get(), L"id", endpoint.id);
        sound_xml::SetText(element.Get(), L"name", endpoint.name);
        sound_xml::SetText(element.Get(), L"dataFlow", endpoint.flow == Out ? L"Out" : L"In");
        // The walk starts at the part the endpoint's connector joins. It follows outgoing parts
        // when the connector's flow is Out and incoming parts when it is In.
        bool stored = AppendPart(document.Get(), element.Get(), endpoint.flow, endpoint.adapter.Get());
        // The endpoint's own controls are kept even when its topology
        // offers none.
        if (ComPtr<IAudioEndpointVolume> volume = ActivateDevice<IAudioEndpointVolume>(device.Get())) {
            BOOL muted = FALSE;
            if (SUCCEEDED(volume->GetMute(&muted))) {
                sound_xml::SetBool(element.Get(), L"mute", muted != FALSE);
                stored = true;
            }
            UINT channels = 0;
            if (SUCCEEDED(volume->GetChannelCount(&channels))) {
                // Endpoint levels are written only when at least channel 0 could be read.
                const std::wstring levels = ReadLevels(channels, [&](UINT channel, float* level) {
                    return volume->GetChannelVolumeLevel(channel, level);
                });
                if (!levels.empty()) {
                    sound_xml::SetText(element.Get(), L"volumes", levels);
                    stored = true;
                }
            }
        }
        if (stored) {
            ComPtr<IXMLDOMNode> added;
            Check(profile->appendChild(element.Get(), added.GetAddressOf()));
            found = true;
        }
    }
    // With nothing stored for any endpoint, the stored configuration is left untouched and 0 is
    // returned.
    if (!found) {
        return 0;
    }
    PutConfigurationXml(sound_xml::DocumentText(document.Get()));
    return 1;
}

// Returns false without walking on when the part's name, local id or type cannot be read, which
// cuts off everything beyond it.
bool CoreAudioApi::AppendPart(IXMLDOMDocument2* document, IXMLDOMElement* endpoint, DataFlow flow, IPart* part) {
    LPWSTR rawName = nullptr;
    UINT localId = 0;
    PartType type = Connector;
    if (FAILED(part->GetName(&rawName))) {
        return false;
    }
    const std::wstring name = TakeTaskText(rawName);
    if (FAILED(part->GetLocalId(&localId)) || FAILED(part->GetPartType(&type))) {
        return false;
    }
    bool added = false;
    // Only subunits are written; connectors and other part types are passed through so the walk
    // can reach subunits behind them.
    if (type == Subunit) {
        // Each control that answers adds an attribute: mux holds the selected input's local id,
        // volumes the levels, and mute the state. The element joins the endpoint only if at least
        // one control answered.
        ComPtr<IXMLDOMElement> element = sound_xml::AppendElement(document, nullptr, L"Part");
        sound_xml::SetUnsigned(element.Get(), L"id", localId);
        sound_xml::SetText(element.Get(), L"name", name);
        bool control = false;
        UINT selection = 0;
        ComPtr<IAudioInputSelector> selector = ActivatePart<IAudioInputSelector>(part);
        if (selector && SUCCEEDED(selector->GetSelection(&selection))) {
            sound_xml::SetUnsigned(element.Get(), L"mux", selection);
            control = true;
        }
        UINT channels = 0;
        ComPtr<IAudioVolumeLevel> level = ActivatePart<IAudioVolumeLevel>(part);
        if (level && SUCCEEDED(level->GetChannelCount(&channels))) {
            // The volumes text is written even when no level could be read, as long as the channel
            // count was.
            sound_xml::SetText(element.Get(), L"volumes", ReadLevels(channels, [&](UINT channel, float* value) {
                                   return level->GetLevel(channel, value);
                               }));
            control = true;
        }
        BOOL muted = FALSE;
        ComPtr<IAudioMute> mute = ActivatePart<IAudioMute>(part);
        if (mute && SUCCEEDED(mute->GetMute(&muted))) {
            sound_xml::SetBool(element.Get(), L"mute", muted != FALSE);
            control = true;
        }
        if (control) {
            ComPtr<IXMLDOMNode> appended;
            Check(endpoint->appendChild(element.Get(), appended.GetAddressOf()));
            added = true;
        }
    }
    ComPtr<IPartsList> next = NextParts(part, flow);
    UINT count = 0;
    if (next && SUCCEEDED(next->GetCount(&count))) {
        for (UINT index = 0; index < count; ++index) {
            ComPtr<IPart> nextPart;
            // A part that cannot be fetched stops the remaining siblings from being visited.
            if (FAILED(next->GetPart(index, nextPart.GetAddressOf()))) {
                break;
            }
            // The recursive call comes first so it runs for every sibling even once added is true;
            // with added first, the || would skip it.
            added = AppendPart(document, endpoint, flow, nextPart.Get()) || added;
        }
    }
    return added;
}

// Example: seeking id 7 from a start with id 3 whose next parts are A then B checks 3, then all of
// A's branch, then B's. The first match wins.
ComPtr<IPart> CoreAudioApi::FindPart(DataFlow flow, UINT localId, IPart* start) {
    UINT id = 0;
    if (SUCCEEDED(start->GetLocalId(&id)) && id == localId) {
        return start;
    }
    ComPtr<IPartsList> next = NextParts(start, flow);
    UINT count = 0;
    if (!next || FAILED(next->GetCount(&count))) {
        return nullptr;
    }
    for (UINT index = 0; index < count; ++index) {
        ComPtr<IPart> part;
        // A part that cannot be fetched ends the search at this level with null, even if later
        // siblings would match.
        if (FAILED(next->GetPart(index, part.GetAddressOf()))) {
            return nullptr;
        }
        if (ComPtr<IPart> found = FindPart(flow, localId, part.Get())) {
            return found;
        }
    }
    return nullptr;
}

long CoreAudioApi::Restore() {
    const SiteContext context = Context();
    ComPtr<IXMLDOMElement> profile = LoadStoredProfile();
    if (!profile) {
        return 0;
    }
    ComPtr<IMMDeviceCollection> endpoints = Endpoints();
    UINT count = 0;
    Check(endpoints->GetCount(&count));
    // Only an empty device list is reported as NotFoundDevice; endpoints that match no stored id
    // are skipped silently.
    if (count == 0) {
        context.PromptText(PromptPriorityError, L"NotFoundDevice");
        return 0;
    }
    // The live endpoints drive the loop, so stored endpoints with no present device are ignored,
    // and each present endpoint is matched to its stored element by id.
    return ReportingParseErrors([&]() -> long {
        bool success = true;
        for (UINT index = 0; index < count; ++index) {
            ComPtr<IMMDevice> device;
            Endpoint endpoint;
            if (FAILED(endpoints->Item(index, device.GetAddressOf())) || !OpenEndpoint(device.Get(), endpoint)) {
                continue;
            }
            ComPtr<IXMLDOMElement> stored = sound_xml::FindChildElement(profile.Get(), L"id", endpoint.id);
            if (!stored) {
                continue;
            }
            const std::wstring name = sound_xml::Required(stored.Get(), L"name");
            context.Prompt(PromptPriorityInformation, L"[" + name + L"]");
            for (const ComPtr<IXMLDOMElement>& child : sound_xml::ChildElements(stored.Get())) {
                // Each stored Part must carry an id and a name; the name is only checked here and
                // is read again by RestorePart.
                const unsigned long id = sound_xml::ToUnsigned(sound_xml::Required(child.Get(), L"id"));
                sound_xml::Required(child.Get(), L"name");
                // A stored part whose id no longer exists in the adapter's topology is skipped
                // without counting as a failure.
                if (ComPtr<IPart> part = FindPart(endpoint.flow, id, endpoint.adapter.Get())) {
                    RestorePart(stored.Get(), child.Get(), part.Get(), success);
                }
            }
            RestoreEndpointControls(device.Get(), stored.Get(), name, success);
        }
        return success ? 1 : 0;
    });
}

// success is restore-wide and this method only clears it, so the volume success prompt shows only
// while no earlier step anywhere has failed.
void CoreAudioApi::RestorePart(IXMLDOMElement* endpoint, IXMLDOMElement* stored, IPart* part, bool& success) {
    const SiteContext context = Context();
    const std::wstring name = sound_xml::Required(stored, L"name");
    // A stored attribute whose control the part no longer offers is reported as UnknownError and
    // counts as a failure.
    if (sound_xml::HasAttribute(stored, L"mux")) {
        const std::wstring mux = sound_xml::Required(stored, L"mux");
        const unsigned long selection = sound_xml::ToUnsigned(mux);
        ComPtr<IAudioInputSelector> selector = ActivatePart<IAudioInputSelector>(part);
        if (!selector) {
            context.PromptText(PromptPriorityError, L"UnknownError");
            success = false;
        } else if (ComPtr<IXMLDOMElement> selected = sound_xml::FindChildElement(endpoint, L"id", mux)) {
            const std::wstring selectedName = sound_xml::Required(selected.Get(), L"name");
            // Only an exact S_OK counts as success for topology controls.
            ReportSet(selector->SetSelection(selection, nullptr) == S_OK, L"SucceededToSetMux", L"FailedToSetMux",
                      selectedName, success);
        }
    }
    if (sound_xml::HasAttribute(stored, L"volumes")) {
        const std::vector<double> levels = ParseVolumes(sound_xml::Required(stored, L"volumes"));
        ComPtr<IAudioVolumeLevel> level = ActivatePart<IAudioVolumeLevel>(part);
        UINT channels = 0;
        if (!level || FAILED(level->GetChannelCount(&channels))) {
            context.PromptText(PromptPriorityError, L"UnknownError");
            success = false;
        } else {
            // Levels apply up to the lower of the stored and live channel counts. Example: two
            // stored levels on a part with six channels set channels 0 and 1, and the rest keep
            // their values.
            for (UINT channel = 0; channel < levels.size() && channel < channels; ++channel) {
                if (FAILED(level->SetLevel(channel, static_cast<float>(levels[channel]), nullptr))) {
                    context.PromptText(PromptPriorityError, L"FailedToSetVolume", name);
                    success = false;
                }
            }
            if (success) {
                context.PromptText(PromptPriorityInformation, L"SucceededToSetVolume", name);
            }
        }
    }
    if (sound_xml::HasAttribute(stored, L"mute")) {
        const bool muted = sound_xml::ToBool(sound_xml::Required(stored, L"mute"));
        ComPtr<IAudioMute> mute = ActivatePart<IAudioMute>(part);
        if (!mute) {
            context.PromptText(PromptPriorityError, L"UnknownError");
            success = false;
        } else {
            ReportSet(mute->SetMute(muted ? TRUE : FALSE, nullptr) == S_OK, L"SucceededToSetMute", L"FailedToSetMute",
                      name, success);
        }
    }
}

void CoreAudioApi::RestoreEndpointControls(IMMDevice* device, IXMLDOMElement* stored, const std::wstring& name,
                                           bool& success) {
    // The stored values are parsed before the device control is activated, so they are parsed even
    // on a device without endpoint volume.
    const bool hasVolumes = sound_xml::HasAttribute(stored, L"volumes");
    const bool hasMute = sound_xml::HasAttribute(stored, L"mute");
    const std::vector<double> levels =
        hasVolumes ? ParseVolumes(sound_xml::Required(stored, L"volumes")) : std::vector<double>();
    const bool muted = hasMute && sound_xml::ToBool(sound_xml::Required(stored, L"mute"));
    ComPtr<IAudioEndpointVolume> volume = ActivateDevice<IAudioEndpointVolume>(device);
    // An endpoint without IAudioEndpointVolume is skipped with no prompt and without clearing
    // success, unlike a topology part that lacks a control.
    if (!volume) {
        return;
    }
    const SiteContext context = Context();
    if (hasVolumes) {
        UINT channels = 0;
        if (FAILED(volume->GetChannelCount(&channels))) {
            context.PromptText(PromptPriorityError, L"FailedToSetVolume", name);
            success = false;
        } else {
            for (UINT channel = 0; channel < levels.size() && channel < channels; ++channel) {
                const HRESULT hr =
                    volume->SetChannelVolumeLevel(channel, static_cast<float>(levels[channel]), nullptr);
                // S_FALSE is accepted here alongside S_OK, unlike for topology parts.
                if (hr != S_OK && hr != S_FALSE) {
                    context.PromptText(PromptPriorityError, L"FailedToSetVolume", name);
                    success = false;
                }
            }
            if (success) {
                context.PromptText(PromptPriorityInformation, L"SucceededToSetVolume", name);
            }
        }
    }
    if (hasMute) {
        const HRESULT hr = volume->SetMute(muted ? TRUE : FALSE, nullptr);
        ReportSet(hr == S_OK || hr == S_FALSE, L"SucceededToSetMute", L"FailedToSetMute", name, success);
    }
}
