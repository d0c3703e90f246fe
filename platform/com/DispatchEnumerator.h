#pragma once
#include <windows.h>
#include <oaidl.h>

#include <wrl/client.h>

#include <memory>
#include <vector>

namespace velostra::com {

// The _NewEnum of a collection: an IEnumVARIANT over a snapshot of its
// elements, each handed out as VT_DISPATCH (VT_EMPTY for an element without
// IDispatch). Changes to the collection afterwards do not reach it; clones
// share the snapshot and start at the clone's position.
//
//   velostra::com::DispatchEnumerator::Items items = ...;
//   return velostra::com::DispatchEnumerator::Create(std::move(items), pVal);
class DispatchEnumerator : public IEnumVARIANT {
public:
    using Items = std::vector<Microsoft::WRL::ComPtr<IDispatch>>;

    static HRESULT Create(Items items, IUnknown** result) noexcept;

    DispatchEnumerator(std::shared_ptr<const Items> items, std::size_t position) noexcept;

    void* FindInterface(REFIID iid) noexcept;

    STDMETHODIMP Next(ULONG count, VARIANT* elements, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumVARIANT** copy) override;

private:
    std::shared_ptr<const Items> items_;
    std::size_t position_;
};

}  // namespace velostra::com
