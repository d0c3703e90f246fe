/*
 * Implements the dictionary as a vector of slots kept sorted by KeyLess. LowerBound and Find are
 * binary searches over that vector, and put_Item inserts a new slot at its sorted place. Each slot
 * owns a copy of its key and a CDictionaryEntry that holds the name and value. Reads go through
 * that entry, and enumeration hands out the entries in key order.
 */
#include "pluginlib/CDictionary.h"

#include <algorithm>

#include "pluginlib/CDictionaryEntry.h"
#include "platform/com/ComObject.h"
#include "platform/com/DispatchEnumerator.h"

using velostra::com::BstrView;
using velostra::com::ComObject;
using velostra::com::GuardedCall;

void* CDictionary::FindInterface(REFIID iid) noexcept {
    return velostra::com::CastTo<IDictionary, IDispatch>(this, iid);
}

bool CDictionary::KeyLess(BSTR a, BSTR b) noexcept {
    // VarBstrCmp with flags 0 compares case-sensitively. VARCMP_EQ and VARCMP_NULL both fall to
    // the default case.
    switch (::VarBstrCmp(a, b, LOCALE_USER_DEFAULT, 0)) {
        case VARCMP_LT:
            return true;
        case VARCMP_GT:
            return false;
        default:
            // Equal to the collation (or not comparable): the code units decide.
            return BstrView(a) < BstrView(b);
    }
}

CDictionary::Slots::iterator CDictionary::LowerBound(BSTR key) noexcept {
    return std::lower_bound(slots_.begin(), slots_.end(), key,
                            [](const Slot& slot, BSTR wanted) { return KeyLess(slot.key.get(), wanted); });
}

CDictionary::Slots::iterator CDictionary::Find(BSTR key) noexcept {
    auto found = LowerBound(key);
    // The lower bound is the first slot not below key, so the keys are equal when key is also not
    // below that slot. Because KeyLess breaks ties on code units, equal means the same characters.
    if (found != slots_.end() && !KeyLess(key, found->key.get())) {
        return found;
    }
    return slots_.end();
}

STDMETHODIMP CDictionary::get__NewEnum(IUnknown** pVal) {
    if (!pVal) {
        return E_POINTER;
    }
    *pVal = nullptr;
    return GuardedCall([&] {
        velostra::com::DispatchEnumerator::Items items;
        items.reserve(slots_.size());
        for (const Slot& slot : slots_) {
            items.emplace_back(slot.entry.Get());
        }
        return velostra::com::DispatchEnumerator::Create(std::move(items), pVal);
    });
}

STDMETHODIMP CDictionary::get_Item(BSTR key, BSTR* pVal) {
    if (!pVal) {
        return E_POINTER;
    }
    *pVal = nullptr;
    auto found = Find(key);
    if (found == slots_.end()) {
        // An absent key reads as the empty string and adds nothing.
        *pVal = ::SysAllocString(L"");
        return *pVal ? S_OK : E_OUTOFMEMORY;
    }
    return found->entry->get_Value(pVal);
}

STDMETHODIMP CDictionary::put_Item(BSTR key, BSTR newVal) {
    return GuardedCall([&]() -> HRESULT {
        auto found = Find(key);
        if (found != slots_.end()) {
            return found->entry->put_Value(newVal);
        }
        // The slot is built completely before insertion, so a failure at any step leaves slots_
        // unchanged; the Slot's own members release whatever was already created.
        Slot slot;
        HRESULT hr = velostra::com::CopyBstr(key, slot.key.put());
        if (SUCCEEDED(hr)) hr = ComObject<CDictionaryEntry>::Create(slot.entry);
        if (SUCCEEDED(hr)) hr = slot.entry->put_Name(key);
        if (SUCCEEDED(hr)) hr = slot.entry->put_Value(newVal);
        if (FAILED(hr)) {
            return hr;
        }
        // The key is known to be absent, so inserting at its lower bound keeps the keys strictly
        // sorted. For example, with "b" and "d" present, "c" goes before "d".
        slots_.insert(LowerBound(key), std::move(slot));
        return S_OK;
    });
}

STDMETHODIMP CDictionary::get_Count(long* pVal) {
    if (!pVal) {
        return E_POINTER;
    }
    *pVal = static_cast<long>(slots_.size());
    return S_OK;
}

STDMETHODIMP CDictionary::IsExist(BSTR key, VARIANT_BOOL* pVal) {
    if (!pVal) {
        return E_POINTER;
    }
    *pVal = Find(key) != slots_.end() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CDictionary::Clear() {
    slots_.clear();
    return S_OK;
}
