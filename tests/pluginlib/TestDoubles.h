/*
 * Test doubles handed to the library under test. FakePage is a do-nothing property page that can
 * either expose or refuse IDispatch. RecordingObserver stands in for the host's prompt observer.
 * Both are built through ComObject<T>::Create, and each defines FindInterface to map an IID to an
 * interface pointer or nullptr. RecordingObserver::Make also hands back the raw object, so a test
 * can read the recorded calls and choose the answer.
 */
#pragma once
#include <ocidl.h>

#include <string>
#include <vector>

#include "VelostraLibFixture.h"
#include "platform/com/ComObject.h"
#include "tests/support/PropertyPageStub.h"

// A property page that does nothing; with IDispatch when the test asks.
class FakePage : public velostra::test::PropertyPageStub, public IDispatch {
public:
    explicit FakePage(bool dispatch) : dispatch_(dispatch) {}

    void* FindInterface(REFIID iid) noexcept {
        // With dispatch_ false, IDispatch is refused before CastTo is consulted, so one class
        // serves tests both with and without it.
        if (!dispatch_ && iid == IID_IDispatch) {
            return nullptr;
        }
        return velostra::com::CastTo<IPropertyPage, IDispatch>(this, iid);
    }

    // These IDispatch methods exist only so that the interface can be obtained; every call returns
    // E_NOTIMPL.
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    static ComPtr<IPropertyPage> Make(bool dispatch) {
        ComPtr<IPropertyPage> page;
        // A failed Create is recorded as a nonfatal test failure, and an empty pointer is
        // returned.
        EXPECT_HRESULT_SUCCEEDED(velostra::com::ComObject<FakePage>::Create(page, dispatch));
        return page;
    }

private:
    bool dispatch_;
};

// The host's side of Prompt: records each call and answers a chosen result.
class RecordingObserver : public IPluginSiteObserver {
public:
    struct Call {
        long priority;
        std::wstring message;
    };

    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPluginSiteObserver>(this, iid); }

    STDMETHODIMP OnPrompt(long priority, BSTR message) override {
        // Each call is appended in arrival order, and whatever answer holds is returned, which
        // lets a test make the host's side of Prompt fail.
        calls.push_back({priority, Text(message)});
        return answer;
    }

    static ComPtr<IPluginSiteObserver> Make(RecordingObserver*& recorder) {
        ComPtr<IPluginSiteObserver> observer;
        EXPECT_HRESULT_SUCCEEDED(velostra::com::ComObject<RecordingObserver>::Create(observer));
        // recorder points into the object that the returned pointer keeps alive, so it stays
        // usable only while that reference is held.
        recorder = static_cast<RecordingObserver*>(observer.Get());
        return observer;
    }

    std::vector<Call> calls;
    HRESULT answer = S_OK;
};
