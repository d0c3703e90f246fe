/*
 * Hosts a web-browser control as an OLE object inside one host window. Create makes the control,
 * gives it this object as client site, activates it in place over the host's client area and
 * connects this object as its DWebBrowserEvents2 sink. The site, in-place site and frame methods
 * answer the control with the host window and mostly fixed results. Invoke passes
 * NavigateComplete2 on to the callback. Close disconnects the events, closes the control and
 * clears its client site before the owner drops its own reference.
 */
#include "processor/BrowserSite.h"

#include <exdispid.h>

namespace velostra::ui::processor {

BrowserSite::BrowserSite(HWND host, std::function<void()> onNavigateComplete)
    : host_(host), onNavigateComplete_(std::move(onNavigateComplete)) {}

Microsoft::WRL::ComPtr<IWebBrowser2> BrowserSite::Create() {
    Microsoft::WRL::ComPtr<IWebBrowser2> browser;
    // object_ keeps the control's IOleObject for Close and Resize; on failure the returned pointer
    // stays null and nothing else is set up.
    if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object_)))) {
        return browser;
    }
    // Setting the client site first gives the control this object to call back during the in-place
    // activation below.
    object_->SetClientSite(this);
    RECT rect{};
    ::GetClientRect(host_, &rect);
    object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, host_, &rect);
    // A control without IWebBrowser2 gives a null result, yet it stays active until Close.
    if (FAILED(object_.As(&browser))) {
        return browser;
    }
    Microsoft::WRL::ComPtr<IConnectionPointContainer> container;
    if (SUCCEEDED(object_.As(&container)) &&
        SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_))) {
        // A refused Advise drops the connection point so Close never unadvises a cookie that was
        // not given; the browser still works without events.
        if (FAILED(events_->Advise(static_cast<IDispatch*>(this), &cookie_))) {
            events_.Reset();
        }
    }
    return browser;
}

void BrowserSite::Close() {
    if (events_) {
        // Events are disconnected first so no NavigateComplete2 reaches the owner while the
        // control closes.
        events_->Unadvise(cookie_);
        events_.Reset();
    }
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.Reset();
    }
    // Dropping the callback releases what it captured, such as the owner's this, so a late event
    // after Close calls nothing.
    onNavigateComplete_ = nullptr;
}

void BrowserSite::Resize(const RECT& rect) {
    Microsoft::WRL::ComPtr<IOleInPlaceObject> inPlace;
    if (object_ && SUCCEEDED(object_.As(&inPlace))) {
        inPlace->SetObjectRects(&rect, &rect);
    }
}

STDMETHODIMP BrowserSite::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // IUnknown maps to the IOleClientSite base so every query for IUnknown yields the same
    // pointer, as COM identity needs; the events interface is answered with IDispatch because
    // events arrive through Invoke.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
        *object = static_cast<IOleInPlaceFrame*>(this);
    } else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
        *object = static_cast<IDispatch*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) BrowserSite::AddRef() { return ++references_; }

STDMETHODIMP_(ULONG) BrowserSite::Release() {
    // The count starts at 1 for the creator; the call that brings it to 0 deletes the object and
    // returns the local copy, since the members are gone.
    const ULONG count = --references_;
    if (count == 0) {
        delete this;
    }
    return count;
}

STDMETHODIMP BrowserSite::SaveObject() { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker != nullptr) {
        *moniker = nullptr;
    }
    return E_NOTIMPL;
}
STDMETHODIMP BrowserSite::GetContainer(IOleContainer** container) {
    if (container != nullptr) {
        *container = nullptr;
    }
    return E_NOINTERFACE;
}
STDMETHODIMP BrowserSite::ShowObject() { return S_OK; }
STDMETHODIMP BrowserSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP BrowserSite::RequestNewObjectLayout() { return E_NOTIMPL; }

STDMETHODIMP BrowserSite::GetWindow(HWND* window) {
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = host_;
    return S_OK;
}
STDMETHODIMP BrowserSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

STDMETHODIMP BrowserSite::CanInPlaceActivate() { return S_OK; }
STDMETHODIMP BrowserSite::OnInPlaceActivate() { return S_OK; }
STDMETHODIMP BrowserSite::OnUIActivate() { return S_OK; }

STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr || info == nullptr) {
        return E_POINTER;
    }
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame handed out is this object, so it gets its own reference for the control to
    // release; no separate document window is offered.
    AddRef();
    *document = nullptr;
    ::GetClientRect(host_, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    // The host's parent stands as the frame window, and no accelerator table is offered.
    info->hwndFrame = ::GetParent(host_);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}
STDMETHODIMP BrowserSite::Scroll(SIZE) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::OnUIDeactivate(BOOL) { return S_OK; }
STDMETHODIMP BrowserSite::OnInPlaceDeactivate() { return S_OK; }
STDMETHODIMP BrowserSite::DiscardUndoState() { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::DeactivateAndUndo() { return E_NOTIMPL; }
// A size the control asks for is applied as both position and clip rectangle.
STDMETHODIMP BrowserSite::OnPosRectChange(LPCRECT rect) {
    if (rect != nullptr) {
        Resize(*rect);
    }
    return S_OK;
}

// No tool space is offered, so the control's border requests are refused.
STDMETHODIMP BrowserSite::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP BrowserSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP BrowserSite::SetBorderSpace(LPCBORDERWIDTHS) { return S_OK; }
STDMETHODIMP BrowserSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
STDMETHODIMP BrowserSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return S_OK; }
STDMETHODIMP BrowserSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
STDMETHODIMP BrowserSite::RemoveMenus(HMENU) { return S_OK; }
STDMETHODIMP BrowserSite::SetStatusText(LPCOLESTR) { return S_OK; }
STDMETHODIMP BrowserSite::EnableModeless(BOOL) { return S_OK; }
// S_FALSE tells the control the frame did not use the keystroke.
STDMETHODIMP BrowserSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// No type information is offered; events are told apart only by DISPID in Invoke.
STDMETHODIMP BrowserSite::GetTypeInfoCount(UINT* count) {
    if (count != nullptr) {
        *count = 0;
    }
    return S_OK;
}
STDMETHODIMP BrowserSite::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP BrowserSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    // Only NavigateComplete2 is acted on, and only while a callback is set; every other event is
    // accepted with S_OK and ignored.
    if (id == DISPID_NAVIGATECOMPLETE2 && onNavigateComplete_) {
        onNavigateComplete_();
    }
    return S_OK;
}

}  // namespace velostra::ui::processor
