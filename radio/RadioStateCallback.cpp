/*
 * Finds a Wi-Fi radio by name on a helper thread and reads or switches its state. A fresh thread,
 * started per request, joins the Windows Runtime multithreaded apartment, gets the Radio
 * activation factory, starts GetRadiosAsync, attaches a list handler and ends. The list handler
 * picks the first Wi-Fi radio whose name matches ignoring case. For a get it completes the request
 * at once; for a set it starts SetStateAsync, and a second handler completes the request. Each
 * failure found along the way completes the request with its HRESULT, so the caller's event is
 * signalled either way.
 */
#include "radio/RadioStateCallback.h"

#include <process.h>
#include <roapi.h>
#include <winstring.h>
#include <wrl/client.h>

#include <memory>

#include "foundation/StringUtil.h"
#include "radio/CompletionHandler.h"

namespace velostra::core::uwp {

namespace {

namespace Radios = ABI::Windows::Devices::Radios;
namespace Foundation = ABI::Windows::Foundation;
using Microsoft::WRL::ComPtr;

using RadioList = Foundation::Collections::IVectorView<Radios::Radio*>;
using GetRadiosOperation = Foundation::IAsyncOperation<RadioList*>;
using GetRadiosHandler = Foundation::IAsyncOperationCompletedHandler<RadioList*>;
using SetStateOperation = Foundation::IAsyncOperation<Radios::RadioAccessStatus>;
using SetStateHandler = Foundation::IAsyncOperationCompletedHandler<Radios::RadioAccessStatus>;

// Passed with its length minus the terminator, which is what WindowsCreateStringReference expects.
constexpr wchar_t kRadioClass[] = L"Windows.Devices.Radios.Radio";

// Lets UniqueHandle own an HSTRING: nullptr means no string, and close releases one with
// WindowsDeleteString.
struct HStringTraits {
    using pointer = HSTRING;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer s) noexcept { ::WindowsDeleteString(s); }
};
using UniqueHString = UniqueHandle<HStringTraits>;

// Thread exit codes, one per step that can fail, for a debugger's eye.
enum : unsigned {
    kExitDone = 0,
    kExitNoFactory = 12,
    kExitNoOperation = 13,
    kExitNoHandler = 14,
};

// Maps the outcome to one HRESULT: success with Allowed keeps the success code, any other access
// status becomes E_ACCESSDENIED, and other failures pass through unchanged.
void OnSetStateCompleted(const SharedRadioStateRequest& request, SetStateOperation* operation, AsyncStatus) {
    Radios::RadioAccessStatus access = Radios::RadioAccessStatus_Unspecified;
    HRESULT hr = operation->GetResults(&access);
    if (SUCCEEDED(hr)) {
        hr = access == Radios::RadioAccessStatus_Allowed ? hr : E_ACCESSDENIED;
    } else if (hr == RPC_S_CALLPENDING) {
        // The switch was accepted; only its confirmation is still on its way.
        hr = S_OK;
    }
    request->Complete(hr);
}

// Starts the switch; the set-state handler answers the request.
void SetState(const SharedRadioStateRequest& request, Radios::IRadio& radio) {
    ComPtr<SetStateOperation> operation;
    HRESULT hr = radio.SetStateAsync(request->RequestedState(), &operation);
    if (FAILED(hr)) {
        request->Complete(hr);
        return;
    }
    ComPtr<SetStateHandler> handler =
        MakeCompletionHandler<SetStateOperation, SetStateHandler>(request, OnSetStateCompleted);
    // If the handler cannot be attached it will never run, so the request is answered here;
    // otherwise OnSetStateCompleted answers it.
    hr = operation->put_Completed(handler.Get());
    if (FAILED(hr)) {
        request->Complete(hr);
    }
}

// True when the radio is the Wi-Fi radio the request names (ignoring case).
bool IsRequestedRadio(Radios::IRadio& radio, const RadioStateRequest& request) {
    Radios::RadioKind kind = Radios::RadioKind_Other;
    // A failed read of the kind or the name skips this radio rather than failing the whole
    // request.
    if (FAILED(radio.get_Kind(&kind)) || kind != Radios::RadioKind_WiFi) {
        return false;
    }
    UniqueHString name;
    if (FAILED(radio.get_Name(name.put()))) {
        return false;
    }
    const wchar_t* text = ::WindowsGetStringRawBuffer(name.get(), nullptr);
    // A null buffer is compared as an empty name.
    return CompareNoCase(text != nullptr ? text : L"", request.Name()) == 0;
}

void OnGetRadiosCompleted(const SharedRadioStateRequest& request, GetRadiosOperation* operation, AsyncStatus) {
    ComPtr<RadioList> radios;
    HRESULT hr = operation->GetResults(&radios);
    // A successful call that yields no list is treated as a failure, so radios is never used while
    // null.
    if (SUCCEEDED(hr) && !radios) {
        hr = E_POINTER;
    }
    UINT32 count = 0;
    if (SUCCEEDED(hr)) {
        hr = radios->get_Size(&count);
    }
    if (FAILED(hr)) {
        request->Complete(hr);
        return;
    }
    // The first matching radio wins; later radios with the same name are never looked at.
    for (UINT32 index = 0; index < count; ++index) {
        ComPtr<Radios::IRadio> radio;
        hr = radios->GetAt(index, &radio);
        // A failure reading one entry ends the request rather than skipping that entry.
        if (FAILED(hr)) {
            request->Complete(hr);
            return;
        }
        if (!radio || !IsRequestedRadio(*radio.Get(), *request)) {
            continue;
        }
        if (request->IsGet()) {
            Radios::RadioState state = Radios::RadioState_Unknown;
            hr = radio->get_State(&state);
            // The result and the state go together: if get_State fails, the state stays Unknown
            // and the HRESULT carries the failure.
            request->Complete(hr, state);
        } else {
            // Returns at once; SetState answers on its own failure, and otherwise the set-state
            // handler answers later.
            SetState(request, *radio.Get());
        }
        return;
    }
    // Reached with no match, including an empty list.
    request->Complete(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// Asks for the radios; the list handler answers the request later.
unsigned RequestRadios(const SharedRadioStateRequest& request) {
    // The reference string copies nothing and needs no delete, but it is valid only while header
    // and kRadioClass live, which covers this function.
    HSTRING_HEADER header;
    HSTRING className = nullptr;
    HRESULT hr = ::WindowsCreateStringReference(kRadioClass, ARRAYSIZE(kRadioClass) - 1, &header, &className);
    ComPtr<Radios::IRadioStatics> statics;
    if (SUCCEEDED(hr)) {
        hr = ::RoGetActivationFactory(className, __uuidof(Radios::IRadioStatics),
                                      reinterpret_cast<void**>(statics.GetAddressOf()));
    }
    if (FAILED(hr)) {
        request->Complete(hr);
        return kExitNoFactory;
    }
    ComPtr<GetRadiosOperation> operation;
    hr = statics->GetRadiosAsync(&operation);
    if (FAILED(hr)) {
        request->Complete(hr);
        return kExitNoOperation;
    }
    ComPtr<GetRadiosHandler> handler =
        MakeCompletionHandler<GetRadiosOperation, GetRadiosHandler>(request, OnGetRadiosCompleted);
    hr = operation->put_Completed(handler.Get());
    if (FAILED(hr)) {
        request->Complete(hr);
        return kExitNoHandler;
    }
    // Done means only that the platform took the request, not that it was answered.
    return kExitDone;
}

unsigned __stdcall RadioStateThread(void* parameter) {
    // The thread holds one reference to the request while it runs.
    std::unique_ptr<SharedRadioStateRequest> request(static_cast<SharedRadioStateRequest*>(parameter));
    // RequestRadios runs even when RoInitialize fails; RoUninitialize is paired only with a
    // successful call.
    HRESULT init = ::RoInitialize(RO_INIT_MULTITHREADED);
    unsigned exitCode = RequestRadios(*request);
    if (SUCCEEDED(init)) {
        ::RoUninitialize();
    }
    return exitCode;
}

}  // namespace

// The heap copy of the shared pointer is the thread's reference; it passes to the thread only
// after the thread has started.
bool StartRadioStateCallback(const SharedRadioStateRequest& request) {
    auto reference = std::make_unique<SharedRadioStateRequest>(request);
    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, TRUE};
    uintptr_t thread = ::_beginthreadex(&security, 0, RadioStateThread, reference.get(), 0, nullptr);
    // On failure, reference still owns the copy and frees it here, so no extra reference to the
    // request remains.
    if (thread == 0) {
        return false;
    }
    // The thread's unique_ptr now owns and deletes the copy.
    reference.release();
    // Nobody waits for the thread itself: the request's event carries the answer.
    ::CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

}  // namespace velostra::core::uwp
