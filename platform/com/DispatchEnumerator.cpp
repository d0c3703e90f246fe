/*
 * Implements the collection enumerator: Create moves the items into a shared, read-only snapshot
 * and builds the first enumerator at position 0, answering IUnknown as _NewEnum returns. Next,
 * Skip and Reset move only this object's position, which stays at or below the snapshot's size.
 * Clone builds a second object that shares the snapshot and starts from the current position.
 */
#include "platform/com/DispatchEnumerator.h"

#include "platform/com/ComObject.h"

namespace velostra::com {

HRESULT DispatchEnumerator::Create(Items items, IUnknown** result) noexcept {
    if (!result) {
        return E_POINTER;
    }
    *result = nullptr;
    // GuardedCall turns a failed snapshot allocation into E_OUTOFMEMORY.
    return GuardedCall([&] {
        auto snapshot = std::make_shared<const Items>(std::move(items));
        return ComObject<DispatchEnumerator>::CreateAggregatable(nullptr, IID_IUnknown,
                                                                 reinterpret_cast<void**>(result), snapshot,
                                                                 std::size_t{0});
    });
}

DispatchEnumerator::DispatchEnumerator(std::shared_ptr<const Items> items, std::size_t position) noexcept
    : items_(std::move(items)), position_(position) {}

void* DispatchEnumerator::FindInterface(REFIID iid) noexcept {
    return CastTo<IEnumVARIANT>(this, iid);
}

STDMETHODIMP DispatchEnumerator::Next(ULONG count, VARIANT* elements, ULONG* fetched) {
    if (fetched) {
        *fetched = 0;
    }
    if (count == 0) {
        return S_OK;
    }
    // Only a one-element request may leave out the fetched count.
    if (!elements || (count > 1 && !fetched)) {
        return E_POINTER;
    }
    ULONG given = 0;
    while (given < count && position_ < items_->size()) {
        VARIANT& element = elements[given];
        ::VariantInit(&element);
        if (IDispatch* item = (*items_)[position_].Get()) {
            // Each handed-out element carries its own reference, released when the caller clears
            // the VARIANT.
            item->AddRef();
            element.vt = VT_DISPATCH;
            element.pdispVal = item;
        }
        ++given;
        ++position_;
    }
    if (fetched) {
        *fetched = given;
    }
    // For example, with three items at position 1 and a request for 5: two are given, fetched is
    // 2, the position ends at 3 and the answer is S_FALSE.
    return given == count ? S_OK : S_FALSE;
}

STDMETHODIMP DispatchEnumerator::Skip(ULONG count) {
    const std::size_t left = items_->size() - position_;
    // For example, with four items at position 3: Skip(1) reaches 4 with S_OK, while Skip(2) stops
    // at 4 with S_FALSE.
    if (count > left) {
        position_ = items_->size();
        return S_FALSE;
    }
    position_ += count;
    return S_OK;
}

STDMETHODIMP DispatchEnumerator::Reset() {
    position_ = 0;
    return S_OK;
}

STDMETHODIMP DispatchEnumerator::Clone(IEnumVARIANT** copy) {
    if (!copy) {
        return E_POINTER;
    }
    *copy = nullptr;
    return ComObject<DispatchEnumerator>::CreateAggregatable(nullptr, IID_IEnumVARIANT, reinterpret_cast<void**>(copy),
                                                             items_, position_);
}

}  // namespace velostra::com
