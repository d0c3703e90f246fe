// The fake Windows.Devices.Radios platform: an activation factory DLL with a
// configurable radio list and switch answers.
#include "tests/radio/FakeRadios.h"

#include <activation.h>
#include <winstring.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace Radios = ABI::Windows::Devices::Radios;
namespace Foundation = ABI::Windows::Foundation;
using Microsoft::WRL::ComPtr;

using RadioList = Foundation::Collections::IVectorView<Radios::Radio*>;
using ListOperation = Foundation::IAsyncOperation<RadioList*>;
using ListHandler = Foundation::IAsyncOperationCompletedHandler<RadioList*>;
using SwitchOperation = Foundation::IAsyncOperation<Radios::RadioAccessStatus>;
using SwitchHandler = Foundation::IAsyncOperationCompletedHandler<Radios::RadioAccessStatus>;

// Fake objects alive, guarded by g_liveLock so that a test can wait for zero.
std::mutex g_liveLock;
// Notified on every change to g_live; WaitForRelease sleeps on it until the count reaches zero.
std::condition_variable g_liveChanged;
long g_live = 0;

// Updates the count under g_liveLock so that WaitForRelease's predicate never reads it mid-change.
void CountObject(long delta) {
    std::lock_guard<std::mutex> guard(g_liveLock);
    g_live += delta;
    g_liveChanged.notify_all();
}
// Returned by GetAt for an index at or past the end of the list.
constexpr HRESULT kOutOfBounds = static_cast<HRESULT>(0x8000000BL);  // E_BOUNDS

// Reference counting and IInspectable for every fake object.
template <typename Base>
class Counted final : public Base {
public:
    // Every construction adds one to g_live, and the private destructor removes it. Because the
    // destructor is private, an object can end only through Release.
    template <typename... Args>
    explicit Counted(Args&&... args) : Base(std::forward<Args>(args)...) { CountObject(1); }

    // The count starts at 1, so the creator owns the first reference without calling AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The value returned by the decrement is used, because the object may already be deleted
        // by the time the function returns.
        ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
        *level = BaseTrust;
        return S_OK;
    }

private:
    ~Counted() { CountObject(-1); }
    std::atomic<ULONG> references_{1};
};

// The new object's initial reference goes straight into the ComPtr. The static_cast picks the
// Interface base for classes that also derive from IAsyncInfo.
template <typename Interface, typename T, typename... Args>
ComPtr<Interface> Make(Args&&... args) {
    // Not Attach: the toolchain's ComPtr::Attach adds a reference.
    ComPtr<Interface> object;
    *object.GetAddressOf() = static_cast<Interface*>(new Counted<T>(std::forward<Args>(args)...));
    return object;
}

// Shared QueryInterface for objects that serve one interface. It hands back self with an added
// reference for IUnknown, IInspectable or Interface, and otherwise clears the out pointer.
template <typename Interface>
HRESULT Answer(Interface* self, REFIID iid, void** object) {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IInspectable) || iid == __uuidof(Interface)) {
        *object = self;
        self->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Held through shared_ptr, so each FakeRadio and the Platform list see the same state. Radios
// created before a Reset keep working on their own entries.
struct RadioEntry {
    std::wstring name;
    Radios::RadioKind kind;
    Radios::RadioState state;
};

// Everything the test configures, shared by the factory and its objects.
struct Platform {
    // Guards every field below and the fields of every RadioEntry.
    std::mutex lock;
    std::vector<std::shared_ptr<RadioEntry>> radios;
    HRESULT listResult = S_OK;
    HRESULT switchResult = S_OK;
    Radios::RadioAccessStatus switchStatus = Radios::RadioAccessStatus_Allowed;
    int setStateCalls = 0;
    // While hold is true, completion handlers wait in held until ReleaseAnswers runs them.
    bool hold = false;
    std::vector<std::function<void()>> held;
};

Platform g_platform;

// Calls the handler now, or keeps the call for ReleaseAnswers.
void Deliver(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        if (g_platform.hold) {
            g_platform.held.push_back(std::move(call));
            return;
        }
    }
    call();
}

// An operation that has already finished with a fixed result.
template <typename Operation, typename Handler, typename Result>
class FinishedOperation : public Operation, public IAsyncInfo {
public:
    // The result is fixed at construction; the operation never changes state afterwards.
    FinishedOperation(HRESULT hr, Result result) : hr_(hr), result_(std::move(result)) {}
    virtual ~FinishedOperation() = default;

    // IAsyncInfo is a second base with its own vtable pointer, so the cast and the AddRef both go
    // through it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(IAsyncInfo)) {
            *object = static_cast<IAsyncInfo*>(this);
            static_cast<IAsyncInfo*>(this)->AddRef();
            return S_OK;
        }
        return Answer(static_cast<Operation*>(this), iid, object);
    }

    HRESULT STDMETHODCALLTYPE put_Completed(Handler* handler) override {
        if (handler == nullptr) {
            return E_POINTER;
        }
        // Both ComPtrs travel inside the lambda, so the handler and the operation stay alive while
        // a call waits in held.
        ComPtr<Handler> keptHandler(handler);
        ComPtr<Operation> self(static_cast<Operation*>(this));
        // A failed hr completes the operation with Error rather than Completed.
        AsyncStatus status = SUCCEEDED(hr_) ? Completed : Error;
        Deliver([keptHandler, self, status] { keptHandler->Invoke(self.Get(), status); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Completed(Handler**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override {
        *id = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) override {
        *status = SUCCEEDED(hr_) ? Completed : Error;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* hr) override {
        *hr = hr_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

protected:
    HRESULT hr_;
    Result result_;
};

// Hands back the stored access status together with the stored hr, so a failure shows up here
// rather than in SetStateAsync's own result.
class SwitchResult : public FinishedOperation<SwitchOperation, SwitchHandler, Radios::RadioAccessStatus> {
public:
    using FinishedOperation::FinishedOperation;
    HRESULT STDMETHODCALLTYPE GetResults(Radios::RadioAccessStatus* status) override {
        *status = result_;
        return hr_;
    }
};

class FakeRadio : public Radios::IRadio {
public:
    explicit FakeRadio(std::shared_ptr<RadioEntry> entry) : entry_(std::move(entry)) {}
    virtual ~FakeRadio() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(static_cast<Radios::IRadio*>(this), iid, object);
    }

    // Every call is counted, but the state changes only when the configured hr succeeds and the
    // status is Allowed. For example, after AnswerSwitch(S_OK, RadioAccessStatus_DeniedByUser) the
    // call count rises, the state stays the same, and the operation reports the denial.
    HRESULT STDMETHODCALLTYPE SetStateAsync(Radios::RadioState value, SwitchOperation** operation) override {
        HRESULT hr;
        Radios::RadioAccessStatus status;
        {
            std::lock_guard<std::mutex> guard(g_platform.lock);
            ++g_platform.setStateCalls;
            hr = g_platform.switchResult;
            status = g_platform.switchStatus;
            if (SUCCEEDED(hr) && status == Radios::RadioAccessStatus_Allowed) {
                entry_->state = value;
            }
        }
        *operation = Make<SwitchOperation, SwitchResult>(hr, status).Detach();
        // The call itself always succeeds; any configured failure is carried by the operation.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_StateChanged(Foundation::ITypedEventHandler<Radios::Radio*, IInspectable*>*,
                                               EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_State(Radios::RadioState* value) override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        *value = entry_->state;
        return S_OK;
    }
    // The name is copied into a new HSTRING while the lock is held.
    HRESULT STDMETHODCALLTYPE get_Name(HSTRING* value) override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        const std::wstring& name = entry_->name;
        return ::WindowsCreateString(name.c_str(), static_cast<UINT32>(name.size()), value);
    }
    HRESULT STDMETHODCALLTYPE get_Kind(Radios::RadioKind* value) override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        *value = entry_->kind;
        return S_OK;
    }

private:
    std::shared_ptr<RadioEntry> entry_;
};

class FakeRadioList : public RadioList {
public:
    // The list keeps the radios it was built with, so later AddRadio calls do not change it.
    explicit FakeRadioList(std::vector<ComPtr<Radios::IRadio>> radios) : radios_(std::move(radios)) {}
    virtual ~FakeRadioList() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(static_cast<RadioList*>(this), iid, object);
    }
    HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, Radios::IRadio** value) override {
        if (index >= radios_.size()) {
            return kOutOfBounds;
        }
        // CopyTo adds a reference for the caller.
        return radios_[index].CopyTo(value);
    }
    HRESULT STDMETHODCALLTYPE get_Size(UINT32* value) override {
        *value = static_cast<UINT32>(radios_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IndexOf(Radios::IRadio*, UINT32*, BOOLEAN*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMany(UINT32, UINT32, Radios::IRadio**, UINT32*) override { return E_NOTIMPL; }

private:
    std::vector<ComPtr<Radios::IRadio>> radios_;
};

class ListResult : public FinishedOperation<ListOperation, ListHandler, ComPtr<RadioList>> {
public:
    using FinishedOperation::FinishedOperation;
    // On failure, the caller gets a null list along with the configured hr.
    HRESULT STDMETHODCALLTYPE GetResults(RadioList** list) override {
        *list = nullptr;
        if (FAILED(hr_)) {
            return hr_;
        }
        return result_.CopyTo(list);
    }
};

// The activation factory: lives as long as the DLL.
class Factory final : public IActivationFactory, public Radios::IRadioStatics {
public:
    // IRadioStatics is handed out without AddRef, which is harmless here because this object's
    // reference counting does nothing.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(Radios::IRadioStatics)) {
            *object = static_cast<Radios::IRadioStatics*>(this);
            return S_OK;
        }
        return Answer(static_cast<IActivationFactory*>(this), iid, object);
    }
    // The factory is a static object that is never deleted, so its counts are fixed values.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
        *level = BaseTrust;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) override { return E_NOTIMPL; }

    // Each call wraps every configured entry in a new FakeRadio. A list is built even when
    // listResult is a failure; ListResult's GetResults then withholds it.
    HRESULT STDMETHODCALLTYPE GetRadiosAsync(ListOperation** operation) override {
        std::vector<ComPtr<Radios::IRadio>> radios;
        HRESULT hr;
        {
            std::lock_guard<std::mutex> guard(g_platform.lock);
            for (const auto& entry : g_platform.radios) {
                radios.push_back(Make<Radios::IRadio, FakeRadio>(entry));
            }
            hr = g_platform.listResult;
        }
        // The list, its radios and the operation all count toward g_live until the caller lets go
        // of them.
        ComPtr<RadioList> list = Make<RadioList, FakeRadioList>(std::move(radios));
        *operation = Make<ListOperation, ListResult>(hr, list).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeviceSelector(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FromIdAsync(HSTRING, Foundation::IAsyncOperation<Radios::Radio*>**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RequestAccessAsync(SwitchOperation**) override { return E_NOTIMPL; }
};

Factory g_factory;

class Control final : public velostra::test::IFakeRadios {
public:
    // Restores the default answers. Any held handler calls are dropped without running, which
    // releases the references they kept.
    void Reset() override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        g_platform.radios.clear();
        g_platform.listResult = S_OK;
        g_platform.switchResult = S_OK;
        g_platform.switchStatus = Radios::RadioAccessStatus_Allowed;
        g_platform.setStateCalls = 0;
        g_platform.hold = false;
        g_platform.held.clear();
    }
    void AddRadio(const wchar_t* name, Radios::RadioKind kind, Radios::RadioState state) override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        g_platform.radios.push_back(std::make_shared<RadioEntry>(RadioEntry{name, kind, state}));
    }
    // Returns the state of the first radio with this name, or RadioState_Unknown if none has it.
    Radios::RadioState GetState(const wchar_t* name) override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        for (const auto& radio : g_platform.radios) {
            if (radio->name == name) {
                return radio->state;
            }
        }
        return Radios::RadioState_Unknown;
    }
    int SetStateCalls() override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        return g_platform.setStateCalls;
    }
    void FailRadioList(HRESULT hr) override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        g_platform.listResult = hr;
    }
    void AnswerSwitch(HRESULT hr, Radios::RadioAccessStatus status) override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        g_platform.switchResult = hr;
        g_platform.switchStatus = status;
    }
    void HoldAnswers() override {
        std::lock_guard<std::mutex> guard(g_platform.lock);
        g_platform.hold = true;
    }
    // The held calls are moved to a heap vector that the new thread takes ownership of. Hold is
    // switched off in the same step, so later completions are delivered directly. Because the
    // thread is waited for, every handler has finished by the time the count is returned; -1 means
    // the thread could not be created.
    int ReleaseAnswers() override {
        auto* calls = new std::vector<std::function<void()>>;
        {
            std::lock_guard<std::mutex> guard(g_platform.lock);
            g_platform.hold = false;
            calls->swap(g_platform.held);
        }
        int count = static_cast<int>(calls->size());
        // Answer from another thread, as the platform's thread pool would.
        HANDLE thread = ::CreateThread(nullptr, 0, [](void* parameter) -> DWORD {
            std::unique_ptr<std::vector<std::function<void()>>> owned(
                static_cast<std::vector<std::function<void()>>*>(parameter));
            for (auto& call : *owned) {
                call();
            }
            return 0;
        }, calls, 0, nullptr);
        if (thread == nullptr) {
            delete calls;
            return -1;
        }
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
        return count;
    }
    long WaitForRelease(DWORD milliseconds) override {
        std::unique_lock<std::mutex> guard(g_liveLock);
        // Returns the live count: 0 once every object has been released, or the number still alive
        // when the time runs out.
        g_liveChanged.wait_for(guard, std::chrono::milliseconds(milliseconds), [] { return g_live == 0; });
        return g_live;
    }
};

Control g_control;

}  // namespace

// Serves only Windows.Devices.Radios.Radio, handing out the static factory with no AddRef; any
// other name gets CLASS_E_CLASSNOTAVAILABLE.
extern "C" __declspec(dllexport) HRESULT WINAPI DllGetActivationFactory(HSTRING classId, IActivationFactory** factory) {
    if (factory == nullptr) {
        return E_POINTER;
    }
    const wchar_t* name = ::WindowsGetStringRawBuffer(classId, nullptr);
    if (name == nullptr || std::wstring(name) != L"Windows.Devices.Radios.Radio") {
        *factory = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    *factory = &g_factory;
    return S_OK;
}

// Gives tests the control object that configures and inspects the shared platform state.
extern "C" __declspec(dllexport) velostra::test::IFakeRadios* GetFakeRadios() {
    return &g_control;
}
