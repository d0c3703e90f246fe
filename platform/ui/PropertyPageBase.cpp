/*
 * Implements IPropertyPage over a ModelessDialog. GetPageInfo reads the title and size from the
 * template without any window, Activate creates the child dialog and sizes it to the host's
 * rectangle, Show and Move act on that window, and Deactivate destroys it. SetPageSite and
 * SetObjects hold references in ComPtr members. SetDirty reports to the site when there is one,
 * and Apply defers to OnApply. The template font's dialog base units convert the template's dialog
 * units into pixels.
 */
#include "platform/ui/PropertyPageBase.h"

#include <cstring>

#include "foundation/Exception.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"
#include "platform/ui/DialogTemplateFont.h"
#include "platform/ui/GdiHandles.h"

namespace velostra::ui {

namespace {

// The dialog base units of a font, as the dialog manager works them out:
// the average width of the letters and the font's height.
SIZE FontBaseUnits(const DialogTemplateFont& font) {
    // An empty face means the template names no font, so the system's dialog base units apply
    // (width in LOWORD, height in HIWORD).
    if (font.face.empty()) {
        const LONG units = ::GetDialogBaseUnits();
        return SIZE{LOWORD(units), HIWORD(units)};
    }
    UniqueScreenDc screen(::GetDC(nullptr));
    // A negative height asks for the character height rather than the cell height. At 96 dpi, 8
    // points gives -MulDiv(8, 96, 72) = -11, because MulDiv rounds 10.67.
    const int height = -::MulDiv(font.points, ::GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
    UniqueGdiObject handle(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                         DEFAULT_PITCH | FF_DONTCARE, font.face.c_str()));
    SelectedObject selected(screen.get(), handle.get());
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen.get(), &metrics);
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    ::GetTextExtentPoint32W(screen.get(), kLetters, 52, &extent);
    // Average letter width, rounded: extent.cx / 26 is twice the mean over 52 letters. With cx 338
    // that is 13, and (13 + 1) / 2 = 7, the rounding of 6.5.
    return SIZE{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

}  // namespace

SIZE DialogTemplatePixels(const void* dialogTemplate) {
    const DialogTemplateFrame frame = ReadDialogTemplateFrame(dialogTemplate);
    const SIZE units = FontBaseUnits(ReadDialogTemplateFont(dialogTemplate));
    // A dialog unit is a quarter of the base width and an eighth of the base height. For example,
    // 252 units × 6 / 4 = 378 pixels, and 140 × 13 / 8 = 227.5, which MulDiv rounds to 228.
    return SIZE{::MulDiv(frame.width, units.cx, 4), ::MulDiv(frame.height, units.cy, 8)};
}

PropertyPageBase::PropertyPageBase(UINT templateId, HINSTANCE module)
    : ModelessDialog(templateId, module != nullptr ? module : com::ComModule::Handle()) {
    // Whenever the extended style changes, WS_EX_CONTROLPARENT is put back into the new style, so
    // the bit that Activate sets cannot be removed later.
    RouteMessage(WM_STYLECHANGING, [](WPARAM which, LPARAM styles) -> LRESULT {
        if (static_cast<int>(which) == GWL_EXSTYLE) {
            reinterpret_cast<STYLESTRUCT*>(styles)->styleNew |= WS_EX_CONTROLPARENT;
        }
        return 0;
    });
}

PropertyPageBase::~PropertyPageBase() = default;

STDMETHODIMP PropertyPageBase::SetPageSite(IPropertyPageSite* site) {
    return com::GuardedCall([&] {
        // ComPtr assignment takes a reference and releases the previous site; null clears it.
        site_ = site;
        return S_OK;
    });
}

STDMETHODIMP PropertyPageBase::Activate(HWND parent, LPCRECT rect, BOOL) {
    return com::GuardedCall([&]() -> HRESULT {
        if (rect == nullptr) {
            return E_POINTER;
        }
        try {
            Create(parent);
        } catch (const Exception&) {
            return E_FAIL;
        }
        // Set right after Create so that the host's tab key can move into the page; the
        // WM_STYLECHANGING route then keeps the bit.
        const LONG_PTR exStyle = ::GetWindowLongPtrW(GetHandle(), GWL_EXSTYLE);
        ::SetWindowLongPtrW(GetHandle(), GWL_EXSTYLE, exStyle | WS_EX_CONTROLPARENT);
        ::MoveWindow(GetHandle(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    });
}

STDMETHODIMP PropertyPageBase::Deactivate() {
    return com::GuardedCall([&] {
        Destroy();
        return S_OK;
    });
}

STDMETHODIMP PropertyPageBase::GetPageInfo(PROPPAGEINFO* info) {
    return com::GuardedCall([&]() -> HRESULT {
        if (info == nullptr) {
            return E_POINTER;
        }
        const void* dialogTemplate = FindDialogTemplate(GetModule(), GetTemplateId());
        if (dialogTemplate == nullptr) {
            return E_FAIL;
        }
        const std::wstring title = ReadDialogTemplateFrame(dialogTemplate).title;
        // The host frees pszTitle with CoTaskMemFree, so the title must be allocated with
        // CoTaskMemAlloc.
        auto* copy = static_cast<LPOLESTR>(::CoTaskMemAlloc((title.size() + 1) * sizeof(wchar_t)));
        if (copy == nullptr) {
            return E_OUTOFMEMORY;
        }
        // Copies size + 1 wide characters, so the terminator is included.
        std::memcpy(copy, title.c_str(), (title.size() + 1) * sizeof(wchar_t));
        info->cb = sizeof(PROPPAGEINFO);
        info->pszTitle = copy;
        info->size = DialogTemplatePixels(dialogTemplate);
        info->pszDocString = nullptr;
        info->pszHelpFile = nullptr;
        info->dwHelpContext = 0;
        return S_OK;
    });
}

STDMETHODIMP PropertyPageBase::SetObjects(ULONG count, IUnknown** objects) {
    return com::GuardedCall([&]() -> HRESULT {
        // A count of 0 with a null array is accepted and empties the list.
        if (count != 0 && objects == nullptr) {
            return E_POINTER;
        }
        // Replaces the previous objects: the new pointers are referenced and the old ones are
        // released.
        objects_.assign(objects, objects + count);
        return S_OK;
    });
}

STDMETHODIMP PropertyPageBase::Show(UINT showCommand) {
    return com::GuardedCall([&]() -> HRESULT {
        if (GetHandle() == nullptr) {
            return E_UNEXPECTED;
        }
        // OnShowPage runs before ShowWindow, so derived code can fill the controls while the page
        // is still hidden.
        OnShowPage(showCommand);
        ::ShowWindow(GetHandle(), static_cast<int>(showCommand));
        return S_OK;
    });
}

STDMETHODIMP PropertyPageBase::Move(LPCRECT rect) {
    return com::GuardedCall([&]() -> HRESULT {
        if (rect == nullptr) {
            return E_POINTER;
        }
        if (GetHandle() == nullptr) {
            return E_UNEXPECTED;
        }
        return ::MoveWindow(GetHandle(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                            TRUE)
                   ? S_OK
                   : E_FAIL;
    });
}

// Not guarded, since it only reads a bool.
STDMETHODIMP PropertyPageBase::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

STDMETHODIMP PropertyPageBase::Apply() {
    return com::GuardedCall([&] { return OnApply(); });
}

STDMETHODIMP PropertyPageBase::Help(LPCOLESTR) { return E_NOTIMPL; }

STDMETHODIMP PropertyPageBase::TranslateAccelerator(MSG* message) {
    if (message == nullptr) {
        return E_POINTER;
    }
    if (GetHandle() == nullptr) {
        return E_UNEXPECTED;
    }
    // Only keyboard messages go to IsDialogMessageW; S_FALSE leaves every other message to the
    // host.
    if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST) {
        return S_FALSE;
    }
    return ::IsDialogMessageW(GetHandle(), message) ? S_OK : S_FALSE;
}

void PropertyPageBase::SetDirty(bool dirty) {
    if (dirty_ == dirty) {
        return;
    }
    dirty_ = dirty;
    // Only the change to dirty is reported; clearing is silent.
    if (dirty && site_) {
        site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
    }
}

HRESULT PropertyPageBase::OnApply() {
    // The default accepts and clears the mark. An override that returns S_OK without calling it
    // leaves the page dirty.
    SetDirty(false);
    return S_OK;
}

void PropertyPageBase::OnShowPage(UINT) {}

}  // namespace velostra::ui
