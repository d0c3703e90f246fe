/*
 * Stores the pages a plug-in adds as COM pointers in a vector. It exposes them by index, by count,
 * and through an IDispatch enumerator built from a snapshot of the list.
 */
#include "pluginlib/CPluginPages.h"

#include "platform/com/ComObject.h"
#include "platform/com/DispatchEnumerator.h"

using velostra::com::GuardedCall;

void* CPluginPages::FindInterface(REFIID iid) noexcept {
    return velostra::com::CastTo<IPluginPages, IDispatch>(this, iid);
}

STDMETHODIMP CPluginPages::get__NewEnum(IUnknown** pVal) {
    if (!pVal) {
        return E_POINTER;
    }
    *pVal = nullptr;
    return GuardedCall([&] {
        velostra::com::DispatchEnumerator::Items items;
        items.reserve(pages_.size());
        for (const auto& page : pages_) {
            // A page without IDispatch is enumerated as an empty element.
            Microsoft::WRL::ComPtr<IDispatch> dispatch;
            if (page) {
                // If the page does not answer IDispatch, dispatch stays null and becomes the empty
                // element.
                page.As(&dispatch);
            }
            items.push_back(std::move(dispatch));
        }
        return velostra::com::DispatchEnumerator::Create(std::move(items), pVal);
    });
}

STDMETHODIMP CPluginPages::get_Item(long index, IPropertyPage** pVal) {
    if (!pVal) {
        return E_POINTER;
    }
    *pVal = nullptr;
    // An index outside the list gives no page, not an error.
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) {
        return S_OK;
    }
    // CopyTo adds a reference for the caller; a null stored page comes back as null with S_OK.
    return pages_[static_cast<std::size_t>(index)].CopyTo(pVal);
}

STDMETHODIMP CPluginPages::get_Count(long* pVal) {
    if (!pVal) {
        return E_POINTER;
    }
    *pVal = static_cast<long>(pages_.size());
    return S_OK;
}

STDMETHODIMP CPluginPages::Add(IPropertyPage* newVal) {
    return GuardedCall([&] {
        // ComPtr takes its own reference to newVal; a null page is stored as it is.
        pages_.emplace_back(newVal);
        return S_OK;
    });
}

STDMETHODIMP CPluginPages::Clear() {
    pages_.clear();
    return S_OK;
}
