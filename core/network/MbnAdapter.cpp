/*
 * Reads and restores an adapter's mobile-broadband connection through Mobile Broadband COM objects
 * made by the injected factory. LoadSystemConfiguration walks interface manager, interface and
 * connection to record whether the connection is activated and, if it is, the profile name and
 * profile XML. It only logs failures. SaveSystemConfiguration walks the same chain and disconnects
 * or connects to reach the stored mode, throwing on failure. A connect runs on its own thread,
 * which advises an MbnConnectionObserver and issues the request, while Connect waits on the shared
 * MbnConnectRequest for the answer until the time-out.
 */
#include "core/network/MbnAdapter.h"

#include <process.h>
#include <wrl/client.h>

#include <cerrno>
#include <utility>

#include "core/network/MbnConnectionObserver.h"
#include "foundation/BString.h"
#include "foundation/DOMDocument.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/Guid.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "platform/mbn/MbnApi.h"

namespace velostra::core {

using Microsoft::WRL::ComPtr;

namespace {

// Source tags passed to the error log and to exceptions, so each message names the method it came
// from.
const wchar_t kLoadWhere[] = L"MbnAdapter::LoadSystemConfiguration";
const wchar_t kSaveWhere[] = L"MbnAdapter::SaveSystemConfiguration";
const wchar_t kConnectWhere[] = L"MbnAdapter::Connect";
// Save compares against this result to tell an absent interface or connection apart from other
// failures.
const HRESULT kElementNotFound = static_cast<HRESULT>(0x80070490);

// Passes the IID of T so the factory fills the ComPtr with the right interface.
// ReleaseAndGetAddressOf drops any object the pointer already held.
template <typename T>
HRESULT Create(MbnObjectFactory& factory, REFCLSID clsid, ComPtr<T>& object) {
    return factory.CreateInstance(clsid, __uuidof(T), reinterpret_cast<void**>(object.ReleaseAndGetAddressOf()));
}

// Takes ownership of the heap-allocated shared_ptr copy that Connect passed in. The unique_ptr
// frees that copy when the body returns, dropping the thread's share of the request.
unsigned __stdcall ConnectThread(void* argument) {
    std::unique_ptr<std::shared_ptr<MbnConnectRequest>> request(
        static_cast<std::shared_ptr<MbnConnectRequest>*>(argument));
    return MbnAdapter::ConnectCallback(*request);
}

}  // namespace

// A null factory falls back to the process-wide system factory, so factory_ is never null.
MbnAdapter::MbnAdapter(const GUID& interfaceGuid, std::shared_ptr<MbnObjectFactory> factory)
    : interfaceGuid_(interfaceGuid), factory_(factory ? std::move(factory) : MbnObjectFactory::System()) {}

MbnAdapter::~MbnAdapter() = default;

std::wstring MbnAdapter::GuidText() const {
    return Guid(interfaceGuid_).ToString();
}

void MbnAdapter::LoadSystemConfiguration() {
    // Everything is cleared first, so a failure before the state is read leaves LeaveUnchanged
    // with no profile, and a restore then changes nothing.
    connect_ = ConnectMode_LeaveUnchanged;
    profile_.clear();
    profileXml_.clear();
    const std::wstring guid = GuidText();

    ComPtr<IMbnInterfaceManager> manager;
    HRESULT hr = Create(*factory_, CLSID_MbnInterfaceManager, manager);
    if (hr != S_OK) {
        ErrorLog::WriteWithResult(kLoadWhere, L"CoCreateInstance(CLSID_MbnInterfaceManager)", hr);
        return;
    }
    ComPtr<IMbnInterface> mbnInterface;
    hr = manager->GetInterface(guid.c_str(), &mbnInterface);
    if (hr != S_OK) {
        ErrorLog::WriteWithResult(kLoadWhere, FormatPrintf(L"IMbnInterface::GetInterface [%s]", guid.c_str()), hr);
        return;
    }
    ComPtr<IMbnConnection> connection;
    hr = mbnInterface->GetConnection(&connection);
    if (hr != S_OK) {
        ErrorLog::WriteWithResult(kLoadWhere, FormatPrintf(L"IMbnConnection::GetConnection [%s]", guid.c_str()), hr);
        return;
    }
    MBN_ACTIVATION_STATE state = MBN_ACTIVATION_STATE_NONE;
    BString profileName;
    hr = connection->GetConnectionState(&state, profileName.Put());
    if (hr != S_OK) {
        ErrorLog::WriteWithResult(kLoadWhere, FormatPrintf(L"IMbnConnection::GetConnectionState [%s]", guid.c_str()),
                                  hr);
        return;
    }
    // Any state other than activated is recorded as Disconnect, with no profile.
    if (state != MBN_ACTIVATION_STATE_ACTIVATED) {
        connect_ = ConnectMode_Disconnect;
        return;
    }

    // The mode and profile name are stored before the profile lookup. If that lookup fails, a
    // restore still connects by name, and GetProfileDescription falls back to the name because the
    // XML stays empty.
    connect_ = ConnectMode_Connect;
    profile_ = profileName.ToString();
    ComPtr<IMbnConnectionProfileManager> profiles;
    hr = Create(*factory_, CLSID_MbnConnectionProfileManager, profiles);
    if (hr != S_OK) {
        ErrorLog::WriteWithResult(
            kLoadWhere, FormatPrintf(L"CoCreateInstance(CLSID_MbnConnectionProfileManager [%s]", guid.c_str()), hr);
        return;
    }
    ComPtr<IMbnConnectionProfile> profile;
    // Looks up the profile by the name the active connection reported, on this interface.
    hr = profiles->GetConnectionProfile(mbnInterface.Get(), profile_.c_str(), &profile);
    if (hr != S_OK) {
        ErrorLog::WriteWithResult(kLoadWhere,
                                  FormatPrintf(L"IMbnConnectionProfileManager::GetConnectionProfile(%s,%s)",
                                               guid.c_str(), profile_.c_str()),
                                  hr);
        return;
    }
    BString xml;
    hr = profile->GetProfileXmlData(xml.Put());
    if (hr != S_OK) {
        ErrorLog::WriteWithResult(
            kLoadWhere,
            FormatPrintf(L"IMbnConnectionProfile::GetProfileXmlData(%s,%s)", guid.c_str(), profile_.c_str()), hr);
        return;
    }
    profileXml_ = xml.ToString();
}

void MbnAdapter::SaveSystemConfiguration() {
    const std::wstring guid = GuidText();
    ComPtr<IMbnInterfaceManager> manager;
    HRESULT hr = Create(*factory_, CLSID_MbnInterfaceManager, manager);
    if (hr != S_OK) {
        throw RuntimeException(kSaveWhere, L"CoCreateInstance(CLSID_MbnInterfaceManager)", hr);
    }

    ComPtr<IMbnInterface> mbnInterface;
    hr = manager->GetInterface(guid.c_str(), &mbnInterface);
    // An absent interface is an error only when the stored mode asks for a connection. For
    // Disconnect or LeaveUnchanged, a missing adapter already satisfies the configuration.
    if (hr == kElementNotFound) {
        if (connect_ == ConnectMode_Connect) {
            throw NotFoundException(kSaveWhere, guid);
        }
        return;
    }
    // Unlike Load, which demands exactly S_OK, these checks use FAILED, so other success codes
    // pass.
    if (FAILED(hr)) {
        throw RuntimeException(kSaveWhere, L"IMbnInterfaceManager::GetInterface", hr);
    }

    ComPtr<IMbnConnection> connection;
    hr = mbnInterface->GetConnection(&connection);
    if (hr == kElementNotFound) {
        if (connect_ == ConnectMode_Connect) {
            throw NotFoundException(kSaveWhere, GetProfileDescription());
        }
        return;
    }
    if (FAILED(hr)) {
        throw RuntimeException(kSaveWhere, L"IMbnConnection::GetConnection", hr);
    }

    MBN_ACTIVATION_STATE state = MBN_ACTIVATION_STATE_NONE;
    BString profileName;
    hr = connection->GetConnectionState(&state, profileName.Put());
    if (FAILED(hr)) {
        throw RuntimeException(kSaveWhere, FormatPrintf(L"IMbnConnection.GetConnectionState() [%s]", guid.c_str()),
                               hr);
    }
    // Only activated counts as connected; every other state goes down the not-activated branches
    // below.
    const bool activated = state == MBN_ACTIVATION_STATE_ACTIVATED;

    // Only two combinations act: Disconnect while activated, and Connect while not activated.
    // Every other pairing, including any LeaveUnchanged, returns without touching the connection.
    if (connect_ == ConnectMode_Disconnect && activated) {
        // The disconnect's completion is not awaited.
        ULONG requestId = 0;
        hr = connection->Disconnect(&requestId);
        // A disconnect reporting kElementNotFound is tolerated like success.
        if (FAILED(hr) && hr != kElementNotFound) {
            throw RuntimeException(kSaveWhere, FormatPrintf(L"IMbnConnection.Disconnect() [%s]", guid.c_str()), hr);
        }
    } else if (connect_ == ConnectMode_Connect && !activated) {
        // Let go of our objects first: the connect thread makes its own.
        connection.Reset();
        // These releases happen before Connect blocks for up to the time-out.
        mbnInterface.Reset();
        manager.Reset();
        // Any result other than S_OK fails the restore, including E_FAIL when no answer arrived in
        // time.
        if (Connect() != S_OK) {
            throw LinkConnectionException(kSaveWhere, GetProfileDescription());
        }
    }
}

HRESULT MbnAdapter::Connect() {
    // The request holds copies of the GUID, the profile name and a share of the factory, so the
    // thread and the sink need nothing from this adapter.
    auto request = std::make_shared<MbnConnectRequest>(interfaceGuid_, profile_, factory_);

    // The thread holds its own share of the request, so a late answer finds
    // it alive however long after the wait below it comes.
    auto threadShare = std::make_unique<std::shared_ptr<MbnConnectRequest>>(request);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    // The thread receives a raw pointer to the heap-held share; ConnectThread takes it over.
    uintptr_t thread = ::_beginthreadex(&attributes, 0, &ConnectThread, threadShare.get(), 0, nullptr);
    // If the thread did not start, threadShare still owns the share and frees it as the exception
    // unwinds.
    if (thread == 0) {
        // errno and the last error are read straight away, before building the message can
        // overwrite them.
        const int error = errno;
        const DWORD lastError = ::GetLastError();
        throw RuntimeException(kConnectWhere,
                               FormatPrintf(L"Failed to start ConnectCallback thread [errno:%d]", error), lastError);
    }
    // Ownership is released only after a successful start, so the share always has exactly one
    // owner.
    threadShare.release();  // the thread owns its share now
    // The handle is closed when Connect returns; the thread is never joined.
    UniqueKernelHandle threadHandle(reinterpret_cast<HANDLE>(thread));

    // A time-out is only logged. For example, with the default 30000 the log reads "Connection
    // Timeout (30000 msec)".
    if (!request->Wait(connectTimeout_)) {
        ErrorLog::Write(kConnectWhere, FormatPrintf(L"Connection Timeout (%d msec)", static_cast<int>(connectTimeout_)));
    }
    // After a time-out this gives E_FAIL, unless Complete ran between the failed wait and this
    // call, in which case that answer is returned.
    return request->Finish();
}

// Each failing step completes the request with its HRESULT, so the waiter wakes at once instead of
// sitting out the time-out. The exit codes 12 to 15 tell which step failed.
unsigned MbnAdapter::ConnectCallback(const std::shared_ptr<MbnConnectRequest>& request) {
    // The apartment is entered for the rest of the thread and not left: the
    // completion sink advised below must keep a live apartment after this
    // thread has ended.
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);

    ComPtr<IMbnInterfaceManager> manager;
    // Uses the request's factory, because this static body receives only the request.
    HRESULT hr = Create(request->GetFactory(), CLSID_MbnInterfaceManager, manager);
    if (FAILED(hr)) {
        request->Complete(hr);
        return 12;
    }
    ComPtr<IMbnInterface> mbnInterface;
    // Uses the same GUID text form as Load and Save.
    hr = manager->GetInterface(Guid(request->GetInterfaceGuid()).ToString().c_str(), &mbnInterface);
    if (FAILED(hr)) {
        request->Complete(hr);
        return 13;
    }
    ComPtr<IMbnConnection> connection;
    hr = mbnInterface->GetConnection(&connection);
    if (FAILED(hr)) {
        request->Complete(hr);
        return 14;
    }
    // The observer starts with no references and this ComPtr takes the first. Once it goes out of
    // scope, the reference Advise gave the connection point is what keeps the sink alive.
    ComPtr<MbnConnectionObserver> observer(new MbnConnectionObserver());
    // From here on, the answer comes from the sink's completion callback.
    hr = observer->Connect(connection.Get(), request);
    if (FAILED(hr)) {
        request->Complete(hr);
        return 15;
    }
    // Returning 0 means the connect was issued, not that it finished; the answer still arrives
    // through the request.
    return 0;
}

// Tries the WWAN profile namespaces from v4 down to v1 and returns the first non-empty
// Description. For example, a v2 profile finds nothing under v4 or v3 and matches on the third
// pass.
std::wstring MbnAdapter::GetProfileDescription() const {
    if (!profileXml_.empty()) {
        try {
            DOMDocument document;
            document.LoadXML(profileXml_);
            for (int version = 4; version >= 1; --version) {
                document.SetSelectionNamespaces(FormatPrintf(
                    L"xmlns:ns='http://www.microsoft.com/networking/WWAN/profile/v%d'", version));
                // A fresh namespace is set on each pass, so the same XPath selects under a
                // different version each time.
                DOMElement description = document.SelectSingleNode(L"//ns:Description");
                if (!description.IsNull()) {
                    std::wstring text = description.GetText();
                    // An empty Description counts as none, and the loop moves on to the next
                    // version.
                    if (!text.empty()) {
                        return text;
                    }
                }
            }
        } catch (...) {
            // A profile that does not parse is named by its profile name.
        }
    }
    // Reached when the XML is empty, fails to parse, or has no non-empty Description under any of
    // the four namespaces.
    return profile_;
}

}  // namespace velostra::core
