#pragma once
#include <windows.h>
#include <unknwn.h>

#include <new>
#include <utility>

#include "platform/com/ComModule.h"

namespace velostra::com {

// How an implementation class answers QueryInterface: list the interfaces it
// implements, IUnknown excluded (identity is ComObject's business).
//
//   void* FindInterface(REFIID iid) noexcept {
//       return velostra::com::CastTo<IDictionary, IDispatch>(this, iid);
//   }
//
// An interface reachable along two bases (IDispatch of two dual interfaces)
// needs its own line: if (iid == __uuidof(IDispatch)) return static_cast<IDispatch*>(static_cast<IFoo*>(this));
template <class... Interfaces, class Object>
void* CastTo(Object* self, REFIID iid) noexcept {
    void* found = nullptr;
    ((found == nullptr && ::IsEqualIID(iid, __uuidof(Interfaces)) ? (found = static_cast<Interfaces*>(self)) : nullptr),
     ...);
    return found;
}

// Turns a C++ exception into the HRESULT a COM method must answer instead;
// copying strings or growing containers can run out of memory.
//
//   STDMETHODIMP CFoo::Bar() { return velostra::com::GuardedCall([&] { ...; return S_OK; }); }
template <class Body>
HRESULT GuardedCall(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// The COM object around an implementation class Impl: reference counting,
// QueryInterface through Impl::FindInterface, aggregation, and one module lock
// for the object's life. Impl derives from its interfaces, implements their
// methods (not IUnknown's) and FindInterface; its constructor may take
// arguments. Objects live on the heap and die with their last reference.
//
// Aggregated (outer != null), IUnknown calls on Impl's interfaces go to the
// outer object; the outer holds the inner's own IUnknown, which it asked for.
//
//   return ComObject<CDictionary>::CreateObject(outer, iid, result);    // class factory
//   Microsoft::WRL::ComPtr<IDictionary> d;
//   ComObject<CDictionary>::Create(d);                                   // inside the server
template <class Impl>
class ComObject final : public Impl {
public:
    // Creates the object (aggregated when outer is set) and answers iid.
    // Aggregation can only ask for IUnknown (CLASS_E_NOAGGREGATION otherwise).
    template <class... Args>
    static HRESULT CreateAggregatable(IUnknown* outer, REFIID iid, void** result, Args&&... args) noexcept {
        if (!result) {
            return E_POINTER;
        }
        *result = nullptr;
        if (outer && !::IsEqualIID(iid, IID_IUnknown)) {
            return CLASS_E_NOAGGREGATION;
        }
        ComObject* object = nullptr;
        try {
            object = new ComObject(outer, std::forward<Args>(args)...);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
        // Hold the object while asking, so a refused interface destroys it.
        object->inner_.AddRef();
        HRESULT hr = object->inner_.QueryInterface(iid, result);
        object->inner_.Release();
        return hr;
    }

    // The signature a class factory table wants (ClassFactory.h).
    static HRESULT CreateObject(IUnknown* outer, REFIID iid, void** result) noexcept {
        return CreateAggregatable(outer, iid, result);
    }

    // A new, not aggregated object through the interface of the pointer.
    template <class Pointer, class... Args>
    static HRESULT Create(Pointer& result, Args&&... args) noexcept {
        return CreateAggregatable(nullptr, __uuidof(typename Pointer::InterfaceType),
                                  reinterpret_cast<void**>(result.ReleaseAndGetAddressOf()),
                                  std::forward<Args>(args)...);
    }

    // Every interface of Impl shares these: they go to the controlling unknown.
    STDMETHODIMP QueryInterface(REFIID iid, void** result) override { return outer_->QueryInterface(iid, result); }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

private:
    // The object's own identity: counts references and answers interfaces
    // whether or not the object is aggregated.
    class Inner final : public IUnknown {
    public:
        explicit Inner(ComObject* owner) noexcept : owner_(owner) {}

        STDMETHODIMP QueryInterface(REFIID iid, void** result) override {
            if (!result) {
                return E_POINTER;
            }
            if (::IsEqualIID(iid, IID_IUnknown)) {
                *result = static_cast<IUnknown*>(this);
                AddRef();
                return S_OK;
            }
            void* found = owner_->FindInterface(iid);
            *result = found;
            if (!found) {
                return E_NOINTERFACE;
            }
            static_cast<IUnknown*>(found)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }
        STDMETHODIMP_(ULONG) Release() override {
            LONG left = ::InterlockedDecrement(&references_);
            if (left == 0) {
                delete owner_;
            }
            return static_cast<ULONG>(left);
        }

    private:
        ComObject* owner_;
        LONG references_ = 0;
    };

    template <class... Args>
    explicit ComObject(IUnknown* outer, Args&&... args)
        : Impl(std::forward<Args>(args)...), inner_(this), outer_(outer ? outer : &inner_) {
        ComModule::Lock();
    }
    ~ComObject() { ComModule::Unlock(); }

    Inner inner_;
    IUnknown* outer_;
};

}  // namespace velostra::com
