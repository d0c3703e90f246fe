/*
 * Declares the Mobile Broadband enums and interfaces Velostra calls, the interface ids that
 * __uuidof reads, and the class ids of the service's objects. Each interface derives from
 * IUnknown, and its methods' declaration order fixes their vtable slots. Opaque forward
 * declarations stand in for parameter types that are only passed by pointer. IMbnConnectionEvents
 * is the callback interface whose completion methods carry a request id and a status.
 */
#pragma once
// The Mobile Broadband COM interfaces that Velostra uses. mingw-w64 ships no
// declarations for them, so they are declared here with the platform's class
// ids, interface ids and method order (a wrong slot order would still work
// against our own fakes but crash against the real service).
#include <windows.h>
#include <oaidl.h>
#include <unknwn.h>

// The explicit values matter because Connect receives the mode as a plain integer.
enum MBN_CONNECTION_MODE {
    MBN_CONNECTION_MODE_PROFILE = 0,
    MBN_CONNECTION_MODE_TMP_PROFILE = 1,
};

// GetConnectionState reports one of these by value, so each explicit number has to match the
// service's.
enum MBN_ACTIVATION_STATE {
    MBN_ACTIVATION_STATE_NONE = 0,
    MBN_ACTIVATION_STATE_ACTIVATED = 1,
    MBN_ACTIVATION_STATE_ACTIVATING = 2,
    MBN_ACTIVATION_STATE_DEACTIVATED = 3,
    MBN_ACTIVATION_STATE_DEACTIVATING = 4,
};

// Only passed through pointers by the methods Velostra does not call; their
// layout is left undeclared on purpose.
struct MBN_INTERFACE_CAPS;
struct MBN_PROVIDER;
// An enum with a fixed underlying type may be declared without enumerators, which gives pointers
// to it a known target size while its values stay undeclared.
enum MBN_READY_STATE : int;
enum MBN_VOICE_CALL_STATE : int;
struct IMbnSubscriberInformation;

// Declared ahead because IMbnInterface::GetConnection and the profile manager name these types
// before their definitions.
struct IMbnConnection;
struct IMbnInterface;
struct IMbnConnectionProfile;

// Slots 0 to 2 belong to IUnknown, so GetInterface is slot 3 and GetInterfaces slot 4.
struct IMbnInterfaceManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInterface(LPCWSTR interfaceID, IMbnInterface** mbnInterface) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterfaces(SAFEARRAY** mbnInterfaces) = 0;
};

// GetConnection follows ten other methods, so it sits in slot 13; removing or reordering an unused
// method above it would shift that slot.
struct IMbnInterface : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR* interfaceID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterfaceCapability(MBN_INTERFACE_CAPS* interfaceCaps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubscriberInformation(IMbnSubscriberInformation** subscriberInformation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReadyState(MBN_READY_STATE* readyState) = 0;
    virtual HRESULT STDMETHODCALLTYPE InEmergencyMode(VARIANT_BOOL* emergencyMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHomeProvider(MBN_PROVIDER* homeProvider) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreferredProviders(SAFEARRAY** preferredProviders) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreferredProviders(SAFEARRAY* preferredProviders, ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleProviders(ULONG* age, SAFEARRAY** visibleProviders) = 0;
    virtual HRESULT STDMETHODCALLTYPE ScanNetwork(ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnection(IMbnConnection** mbnConnection) = 0;
};

// Connect and Disconnect return a request id through their last argument; OnConnectComplete and
// OnDisconnectComplete carry a request id together with the status.
struct IMbnConnection : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionID(BSTR* connectionID) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR* interfaceID) = 0;
    virtual HRESULT STDMETHODCALLTYPE Connect(MBN_CONNECTION_MODE connectionMode, LPCWSTR strProfile, ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect(ULONG* requestID) = 0;
    // Under COM rules the caller frees the returned profile name BSTR with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE GetConnectionState(MBN_ACTIVATION_STATE* connectionState, BSTR* profileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVoiceCallState(MBN_VOICE_CALL_STATE* voiceCallState) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetActivationNetworkError(ULONG* networkError) = 0;
};

struct IMbnConnectionEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnConnectComplete(IMbnConnection* newConnection, ULONG requestID, HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnectComplete(IMbnConnection* newConnection, ULONG requestID, HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnConnectStateChange(IMbnConnection* newConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnVoiceCallStateChange(IMbnConnection* newConnection) = 0;
};

struct IMbnConnectionManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetConnection(LPCWSTR connectionID, IMbnConnection** mbnConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnections(SAFEARRAY** mbnConnections) = 0;
};

// The two getters take the IMbnInterface the profiles belong to; CreateConnectionProfile takes the
// profile as XML text.
struct IMbnConnectionProfileManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetConnectionProfiles(IMbnInterface* mbnInterface, SAFEARRAY** connectionProfiles) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnectionProfile(IMbnInterface* mbnInterface, LPCWSTR profileName,
                                                           IMbnConnectionProfile** connectionProfile) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateConnectionProfile(LPCWSTR xmlProfile) = 0;
};

struct IMbnConnectionProfile : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetProfileXmlData(BSTR* profileData) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateProfile(LPCWSTR strProfile) = 0;
    virtual HRESULT STDMETHODCALLTYPE Delete() = 0;
};

// __CRT_UUID_DECL ties each interface type to its IID, so __uuidof and IID_PPV_ARGS work for these
// types under mingw-w64.
__CRT_UUID_DECL(IMbnInterfaceManager, 0xDCBBBAB6, 0x201B, 0x4BBB, 0xAA, 0xEE, 0x33, 0x8E, 0x36, 0x8A, 0xF6, 0xFA)
__CRT_UUID_DECL(IMbnInterface, 0xDCBBBAB6, 0x2001, 0x4BBB, 0xAA, 0xEE, 0x33, 0x8E, 0x36, 0x8A, 0xF6, 0xFA)
__CRT_UUID_DECL(IMbnConnection, 0xDCBBBAB6, 0x200D, 0x4BBB, 0xAA, 0xEE, 0x33, 0x8E, 0x36, 0x8A, 0xF6, 0xFA)
__CRT_UUID_DECL(IMbnConnectionEvents, 0xDCBBBAB6, 0x200E, 0x4BBB, 0xAA, 0xEE, 0x33, 0x8E, 0x36, 0x8A, 0xF6, 0xFA)
__CRT_UUID_DECL(IMbnConnectionManager, 0xDCBBBAB6, 0x201D, 0x4BBB, 0xAA, 0xEE, 0x33, 0x8E, 0x36, 0x8A, 0xF6, 0xFA)
__CRT_UUID_DECL(IMbnConnectionProfileManager, 0xDCBBBAB6, 0x200F, 0x4BBB, 0xAA, 0xEE, 0x33, 0x8E, 0x36, 0x8A, 0xF6, 0xFA)
__CRT_UUID_DECL(IMbnConnectionProfile, 0xDCBBBAB6, 0x2010, 0x4BBB, 0xAA, 0xEE, 0x33, 0x8E, 0x36, 0x8A, 0xF6, 0xFA)

// Class ids of the service's objects.
inline constexpr CLSID CLSID_MbnConnectionProfileManager =
    {0xBDFEE05A, 0x4418, 0x11DD, {0x90, 0xED, 0x00, 0x1C, 0x25, 0x7C, 0xCF, 0xF1}};
// inline constexpr gives every translation unit that includes this header the same single
// definition.
inline constexpr CLSID CLSID_MbnInterfaceManager =
    {0xBDFEE05B, 0x4418, 0x11DD, {0x90, 0xED, 0x00, 0x1C, 0x25, 0x7C, 0xCF, 0xF1}};
inline constexpr CLSID CLSID_MbnConnectionManager =
    {0xBDFEE05C, 0x4418, 0x11DD, {0x90, 0xED, 0x00, 0x1C, 0x25, 0x7C, 0xCF, 0xF1}};
