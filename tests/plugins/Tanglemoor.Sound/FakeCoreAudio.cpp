/*
 * Fakes the Core Audio COM objects a sound plugin walks, backed by plain structs that a test fills
 * in. FakeAudioSystem::Factory hands out an enumerator. Its collection yields devices. A device
 * activates a topology or an endpoint volume and opens a property store. The topology's single
 * connector leads through GetConnectedTo into the adapter's parts, and each part lists its
 * neighbours and activates its controls. Every object is made fresh on each call and holds a
 * shared pointer to the test's FakePart or FakeEndpoint, or a pointer to the FakeAudioSystem. A
 * set made through one object is therefore what later reads and the test itself see. Result fields
 * let a test make chosen calls fail.
 */
#include "FakeCoreAudio.h"

#include <endpointvolume.h>
#include <propsys.h>

#include "platform/com/ComObject.h"

using Microsoft::WRL::ComPtr;
using velostra::com::CastTo;
using velostra::com::ComObject;

namespace velostra::test {
namespace {

// Copies text into a buffer from CoTaskMemAlloc, the allocator whose memory COM callers free for
// out-strings. The size counts the terminator, so L"abc" takes 4 wide characters. If allocation
// fails, it returns null.
LPWSTR TaskText(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) {
        wcscpy_s(copy, text.size() + 1, text.c_str());
    }
    return copy;
}

// Creates an Impl through ComObject and hands it out as Interface. The ComPtr's reference is
// detached into *result, so the caller owns it, and *result is written whatever hr says.
template <class Interface, class Impl, class... Args>
HRESULT Hand(Interface** result, Args&&... args) {
    ComPtr<Interface> object;
    const HRESULT hr = ComObject<Impl>::Create(object, std::forward<Args>(args)...);
    *result = object.Detach();
    return hr;
}

// A channel reads only when it lies inside levels and below readable. With readable 1 and two
// levels, channel 0 yields its value and channel 1 fails with E_FAIL. The UINT_MAX default lets
// every stored channel read.
HRESULT ReadLevel(const std::vector<float>& levels, UINT readable, UINT channel, float* level) {
    if (channel >= levels.size() || channel >= readable) {
        return E_FAIL;
    }
    *level = levels[channel];
    return S_OK;
}

// An out-of-range channel fails with E_INVALIDARG before the scripted answer is consulted.
// Otherwise the level is stored only when answer succeeds, and answer is returned as is, so a test
// can refuse a set and see the old value kept.
HRESULT SetLevel(std::vector<float>& levels, HRESULT answer, UINT channel, float level) {
    if (channel >= levels.size()) {
        return E_INVALIDARG;
    }
    if (SUCCEEDED(answer)) {
        levels[channel] = level;
    }
    return answer;
}

// The controls a part activates as; each interface only when the part has it.
class PartControls : public IAudioInputSelector, public IAudioVolumeLevel, public IAudioMute {
public:
    explicit PartControls(std::shared_ptr<FakePart> part) : part_(std::move(part)) {}

    // A null answer means the part does not offer that interface. IPerChannelDbLevel is served by
    // the IAudioVolumeLevel view, which derives from it, so a caller asking for either gets the
    // same level methods.
    void* FindInterface(REFIID iid) noexcept {
        if (iid == __uuidof(IAudioInputSelector)) {
            return part_->hasSelector ? static_cast<IAudioInputSelector*>(this) : nullptr;
        }
        if (iid == __uuidof(IAudioVolumeLevel) || iid == __uuidof(IPerChannelDbLevel)) {
            return part_->hasLevel ? static_cast<IAudioVolumeLevel*>(this) : nullptr;
        }
        if (iid == __uuidof(IAudioMute)) {
            return part_->hasMute ? static_cast<IAudioMute*>(this) : nullptr;
        }
        return nullptr;
    }

    STDMETHODIMP GetSelection(UINT* selected) override {
        *selected = part_->selection;
        return S_OK;
    }
    // The selection changes only when selectResult succeeds; the scripted result is returned
    // either way.
    STDMETHODIMP SetSelection(UINT selected, LPCGUID) override {
        if (SUCCEEDED(part_->selectResult)) {
            part_->selection = selected;
        }
        return part_->selectResult;
    }
    // The count is the size of levels, including channels that readableLevels makes unreadable.
    STDMETHODIMP GetChannelCount(UINT* channels) override {
        *channels = static_cast<UINT>(part_->levels.size());
        return S_OK;
    }
    STDMETHODIMP GetLevelRange(UINT, float*, float*, float*) override { return E_NOTIMPL; }
    STDMETHODIMP GetLevel(UINT channel, float* level) override {
        return ReadLevel(part_->levels, part_->readableLevels, channel, level);
    }
    STDMETHODIMP SetLevel(UINT channel, float level, LPCGUID) override {
        return velostra::test::SetLevel(part_->levels, part_->levelResult, channel, level);
    }
    STDMETHODIMP SetLevelUniform(float, LPCGUID) override { return E_NOTIMPL; }
    STDMETHODIMP SetLevelAllChannels(float*, ULONG, LPCGUID) override { return E_NOTIMPL; }
    // Same rule as SetSelection, driven by muteResult.
    STDMETHODIMP SetMute(BOOL muted, LPCGUID) override {
        if (SUCCEEDED(part_->muteResult)) {
            part_->muted = muted;
        }
        return part_->muteResult;
    }
    STDMETHODIMP GetMute(BOOL* muted) override {
        *muted = part_->muted;
        return S_OK;
    }

private:
    std::shared_ptr<FakePart> part_;
};

// Declared ahead because PartsList::GetPart creates PartObjects; that method's body follows the
// PartObject class, where the type is complete.
class PartObject;

// A list over its own copy of a part's neighbour vector; each GetPart wraps the chosen entry in a
// new PartObject.
class PartsList : public IPartsList {
public:
    explicit PartsList(std::vector<std::shared_ptr<FakePart>> parts) : parts_(std::move(parts)) {}
    void* FindInterface(REFIID iid) noexcept { return CastTo<IPartsList>(this, iid); }
    STDMETHODIMP GetCount(UINT* count) override {
        *count = static_cast<UINT>(parts_.size());
        return S_OK;
    }
    STDMETHODIMP GetPart(UINT index, IPart** part) override;

private:
    std::vector<std::shared_ptr<FakePart>> parts_;
};

// A part as the platform hands it out: IPart, and IConnector for connectors.
class PartObject : public IPart, public IConnector {
public:
    explicit PartObject(std::shared_ptr<FakePart> part) : part_(std::move(part)) {}

    // IConnector is offered only for parts of type Connector, so a subunit asked for it gets null;
    // every other interface goes through CastTo as an IPart.
    void* FindInterface(REFIID iid) noexcept {
        if (iid == __uuidof(IConnector)) {
            return part_->type == Connector ? static_cast<IConnector*>(this) : nullptr;
        }
        return CastTo<IPart>(this, iid);
    }

    // The name is task-memory text that the caller frees.
    STDMETHODIMP GetName(LPWSTR* name) override {
        *name = TaskText(part_->name);
        return S_OK;
    }
    STDMETHODIMP GetLocalId(UINT* id) override {
        *id = part_->id;
        return S_OK;
    }
    STDMETHODIMP GetGlobalId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPartType(PartType* type) override {
        *type = part_->type;
        return S_OK;
    }
    STDMETHODIMP GetSubType(GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetControlInterfaceCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetControlInterface(UINT, IControlInterface**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumPartsIncoming(IPartsList** parts) override { return List(part_->incoming, parts); }
    STDMETHODIMP EnumPartsOutgoing(IPartsList** parts) override { return List(part_->outgoing, parts); }
    STDMETHODIMP GetTopologyObjects(IDeviceTopology**) override { return E_NOTIMPL; }
    // Each call builds a new PartControls over the same FakePart, asks it for IUnknown, and then
    // queries that for iid, so a control the part lacks fails in that query. The local ComPtr
    // drops its reference on return, leaving the caller the reference QueryInterface added. The
    // context argument is ignored.
    STDMETHODIMP Activate(DWORD, REFIID iid, void** result) override {
        ComPtr<IUnknown> controls;
        HRESULT hr = ComObject<PartControls>::CreateAggregatable(
            nullptr, IID_IUnknown, reinterpret_cast<void**>(controls.GetAddressOf()), part_);
        return SUCCEEDED(hr) ? controls->QueryInterface(iid, result) : hr;
    }
    STDMETHODIMP RegisterControlChangeCallback(REFGUID, IControlChangeNotify*) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterControlChangeCallback(IControlChangeNotify*) override { return E_NOTIMPL; }

    STDMETHODIMP GetType(ConnectorType*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDataFlow(DataFlow* flow) override {
        *flow = part_->flow;
        return S_OK;
    }
    STDMETHODIMP ConnectTo(IConnector*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return E_NOTIMPL; }
    STDMETHODIMP IsConnected(BOOL*) override { return E_NOTIMPL; }
    // A connector without a peer reports E_NOTFOUND with a null out pointer. Otherwise the peer is
    // wrapped in a new PartObject, which is how a walk crosses from an endpoint's connector into
    // the adapter's parts.
    STDMETHODIMP GetConnectedTo(IConnector** other) override {
        if (!part_->connectedTo) {
            *other = nullptr;
            return E_NOTFOUND;
        }
        return Hand<IConnector, PartObject>(other, part_->connectedTo);
    }
    STDMETHODIMP GetConnectorIdConnectedTo(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDeviceIdConnectedTo(LPWSTR*) override { return E_NOTIMPL; }

private:
    // An empty neighbour vector ends a walk in that direction with E_NOTFOUND and a null list
    // rather than an empty list. A non-empty one is copied into the new PartsList.
    HRESULT List(const std::vector<std::shared_ptr<FakePart>>& parts, IPartsList** result) {
        if (parts.empty()) {
            *result = nullptr;
            return E_NOTFOUND;
        }
        return Hand<IPartsList, PartsList>(result, parts);
    }

    std::shared_ptr<FakePart> part_;
};

// Indices past the end give E_INVALIDARG and a null part; each valid call wraps the entry in a new
// PartObject.
STDMETHODIMP PartsList::GetPart(UINT index, IPart** part) {
    if (index >= parts_.size()) {
        *part = nullptr;
        return E_INVALIDARG;
    }
    return Hand<IPart, PartObject>(part, parts_[index]);
}

// Topology of one endpoint: exactly one connector, at index 0, which is the connector MakeEndpoint
// built. The other queries are not provided.
class Topology : public IDeviceTopology {
public:
    explicit Topology(std::shared_ptr<FakeEndpoint> endpoint) : endpoint_(std::move(endpoint)) {}
    void* FindInterface(REFIID iid) noexcept { return CastTo<IDeviceTopology>(this, iid); }

    STDMETHODIMP GetConnectorCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetConnector(UINT index, IConnector** connector) override {
        if (index != 0) {
            *connector = nullptr;
            return E_INVALIDARG;
        }
        return Hand<IConnector, PartObject>(connector, endpoint_->connector);
    }
    STDMETHODIMP GetSubunitCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSubunit(UINT, ISubUnit**) override { return E_NOTIMPL; }
    STDMETHODIMP GetPartById(UINT, IPart**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDeviceId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSignalPath(IPart*, IPart*, BOOL, IPartsList**) override { return E_NOTIMPL; }

private:
    std::shared_ptr<FakeEndpoint> endpoint_;
};

// Endpoint volume over FakeEndpoint's levels and mute, with the same read and set rules as the
// part level controls.
class EndpointVolume : public IAudioEndpointVolume {
public:
    explicit EndpointVolume(std::shared_ptr<FakeEndpoint> endpoint) : endpoint_(std::move(endpoint)) {}
    void* FindInterface(REFIID iid) noexcept { return CastTo<IAudioEndpointVolume>(this, iid); }

    STDMETHODIMP RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return E_NOTIMPL; }
    STDMETHODIMP GetChannelCount(UINT* channels) override {
        *channels = static_cast<UINT>(endpoint_->levels.size());
        return S_OK;
    }
    STDMETHODIMP SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    STDMETHODIMP SetMasterVolumeLevelScalar(float, LPCGUID) override { return E_NOTIMPL; }
    STDMETHODIMP GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMasterVolumeLevelScalar(float*) override { return E_NOTIMPL; }
    STDMETHODIMP SetChannelVolumeLevel(UINT channel, float level, LPCGUID) override {
        return SetLevel(endpoint_->levels, endpoint_->levelResult, channel, level);
    }
    STDMETHODIMP SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    STDMETHODIMP GetChannelVolumeLevel(UINT channel, float* level) override {
        return ReadLevel(endpoint_->levels, endpoint_->readableLevels, channel, level);
    }
    STDMETHODIMP GetChannelVolumeLevelScalar(UINT, float*) override { return E_NOTIMPL; }
    STDMETHODIMP SetMute(BOOL muted, LPCGUID) override {
        if (SUCCEEDED(endpoint_->muteResult)) {
            endpoint_->muted = muted;
        }
        return endpoint_->muteResult;
    }
    // With muteReadable false the call fails with E_NOTIMPL, so a test can make the mute
    // unreadable while sets still work.
    STDMETHODIMP GetMute(BOOL* muted) override {
        *muted = endpoint_->muted;
        return endpoint_->muteReadable ? S_OK : E_NOTIMPL;
    }
    STDMETHODIMP GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    STDMETHODIMP VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    STDMETHODIMP QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

private:
    std::shared_ptr<FakeEndpoint> endpoint_;
};

// PKEY_Device_DeviceDesc
const PROPERTYKEY kDeviceDescription = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 2};

class Properties : public IPropertyStore {
public:
    explicit Properties(std::wstring description) : description_(std::move(description)) {}
    void* FindInterface(REFIID iid) noexcept { return CastTo<IPropertyStore>(this, iid); }

    STDMETHODIMP GetCount(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    // The out value is initialised first, so every key other than the device description comes
    // back empty with S_OK, as from a store lacking that property. The matching key yields the
    // endpoint name as a VT_LPWSTR in task memory, which PropVariantClear frees.
    STDMETHODIMP GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        PropVariantInit(value);
        if (!IsEqualGUID(key.fmtid, kDeviceDescription.fmtid) || key.pid != kDeviceDescription.pid) {
            return S_OK;
        }
        value->vt = VT_LPWSTR;
        value->pwszVal = TaskText(description_);
        return S_OK;
    }
    // The store is read-only: writes and commits are refused with STG_E_ACCESSDENIED.
    STDMETHODIMP SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
    STDMETHODIMP Commit() override { return STG_E_ACCESSDENIED; }

private:
    std::wstring description_;
};

class Device : public IMMDevice {
public:
    explicit Device(std::shared_ptr<FakeEndpoint> endpoint) : endpoint_(std::move(endpoint)) {}
    void* FindInterface(REFIID iid) noexcept { return CastTo<IMMDevice>(this, iid); }

    // The out pointer is cleared first so every failure leaves it null. Only IDeviceTopology and
    // IAudioEndpointVolume activate, each only when the endpoint's flag allows it. The cast fits
    // the void** out parameter to Hand's typed one.
    STDMETHODIMP Activate(REFIID iid, DWORD, PROPVARIANT*, void** result) override {
        *result = nullptr;
        if (iid == __uuidof(IDeviceTopology) && endpoint_->hasTopology) {
            return Hand<IDeviceTopology, Topology>(reinterpret_cast<IDeviceTopology**>(result), endpoint_);
        }
        if (iid == __uuidof(IAudioEndpointVolume) && endpoint_->hasVolume) {
            return Hand<IAudioEndpointVolume, EndpointVolume>(reinterpret_cast<IAudioEndpointVolume**>(result),
                                                              endpoint_);
        }
        return E_NOINTERFACE;
    }
    // The description the store reports is the endpoint's name, not its id.
    STDMETHODIMP OpenPropertyStore(DWORD, IPropertyStore** store) override {
        return Hand<IPropertyStore, Properties>(store, endpoint_->name);
    }
    STDMETHODIMP GetId(LPWSTR* id) override {
        *id = TaskText(endpoint_->id);
        return S_OK;
    }
    // Every fake device reports itself active.
    STDMETHODIMP GetState(DWORD* state) override {
        *state = DEVICE_STATE_ACTIVE;
        return S_OK;
    }

private:
    std::shared_ptr<FakeEndpoint> endpoint_;
};

class Collection : public IMMDeviceCollection {
public:
    // Holds its own copy of the endpoint vector taken at enumeration, so endpoints the test adds
    // later are not seen by it, while the endpoints it has stay shared with the test.
    explicit Collection(std::vector<std::shared_ptr<FakeEndpoint>> endpoints) : endpoints_(std::move(endpoints)) {}
    void* FindInterface(REFIID iid) noexcept { return CastTo<IMMDeviceCollection>(this, iid); }

    STDMETHODIMP GetCount(UINT* count) override {
        *count = static_cast<UINT>(endpoints_.size());
        return S_OK;
    }
    // Out-of-range indices give E_INVALIDARG and null; a valid one gets a new Device over that
    // endpoint.
    STDMETHODIMP Item(UINT index, IMMDevice** device) override {
        if (index >= endpoints_.size()) {
            *device = nullptr;
            return E_INVALIDARG;
        }
        return Hand<IMMDevice, Device>(device, endpoints_[index]);
    }

private:
    std::vector<std::shared_ptr<FakeEndpoint>> endpoints_;
};

class Enumerator : public IMMDeviceEnumerator {
public:
    // Keeps a raw pointer to the FakeAudioSystem, so the system must outlive every enumerator
    // handed out.
    explicit Enumerator(FakeAudioSystem* system) : system_(system) {}
    void* FindInterface(REFIID iid) noexcept { return CastTo<IMMDeviceEnumerator>(this, iid); }

    // Only the exact request for all flows with the active and unplugged states is accepted. Any
    // other flow or state mask fails with E_INVALIDARG, so a test notices when the code under test
    // asks for something else. enumerateResult then lets a test fail the enumeration itself.
    STDMETHODIMP EnumAudioEndpoints(EDataFlow flow, DWORD states, IMMDeviceCollection** endpoints) override {
        *endpoints = nullptr;
        if (flow != eAll || states != (DEVICE_STATE_ACTIVE | DEVICE_STATE_UNPLUGGED)) {
            return E_INVALIDARG;
        }
        if (FAILED(system_->enumerateResult)) {
            return system_->enumerateResult;
        }
        return Hand<IMMDeviceCollection, Collection>(endpoints, system_->endpoints);
    }
    STDMETHODIMP GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterEndpointNotificationCallback(IMMNotificationClient*) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterEndpointNotificationCallback(IMMNotificationClient*) override { return E_NOTIMPL; }

private:
    FakeAudioSystem* system_;
};

}  // namespace

// Builds a part with no links, controls or peer; the header defaults the type to Subunit.
std::shared_ptr<FakePart> MakePart(UINT id, const std::wstring& name, PartType type) {
    auto part = std::make_shared<FakePart>();
    part->id = id;
    part->name = name;
    part->type = type;
    return part;
}

// Records the edge on both ends, so walks over EnumPartsOutgoing and EnumPartsIncoming both see
// it.
void Link(const std::shared_ptr<FakePart>& from, const std::shared_ptr<FakePart>& to) {
    from->outgoing.push_back(to);
    to->incoming.push_back(from);
}

// The connector is a new part with local id 0 whose peer is adapter; a null adapter leaves
// GetConnectedTo reporting E_NOTFOUND. Topology and volume are offered by default, with no levels.
std::shared_ptr<FakeEndpoint> MakeEndpoint(const std::wstring& id, const std::wstring& name, DataFlow flow,
                                           const std::shared_ptr<FakePart>& adapter) {
    auto endpoint = std::make_shared<FakeEndpoint>();
    endpoint->id = id;
    endpoint->name = name;
    endpoint->connector = MakePart(0, L"endpoint connector", Connector);
    endpoint->connector->flow = flow;
    endpoint->connector->connectedTo = adapter;
    return endpoint;
}

// The lambda captures this, so the FakeAudioSystem must outlive the factory and everything it
// makes. A failing createResult fails creation with a null out pointer; otherwise every call makes
// a new Enumerator over the same system.
CoreAudioApi::EnumeratorFactory FakeAudioSystem::Factory() {
    return [this](IMMDeviceEnumerator** enumerator) -> HRESULT {
        *enumerator = nullptr;
        if (FAILED(createResult)) {
            return createResult;
        }
        return Hand<IMMDeviceEnumerator, Enumerator>(enumerator, this);
    };
}

}  // namespace velostra::test
