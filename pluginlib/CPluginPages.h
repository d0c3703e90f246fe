#pragma once
#include <wrl/client.h>

#include <vector>

#include "pluginlib/VelostraLib.h"
#include "platform/com/DispatchImpl.h"

// The property pages a plug-in offers, in the order it added them. A null
// page is kept as a null element.
class CPluginPages : public velostra::com::DispatchImpl<IPluginPages> {
public:
    void* FindInterface(REFIID iid) noexcept;

    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP get_Item(long index, IPropertyPage** pVal) override;
    STDMETHODIMP get_Count(long* pVal) override;
    STDMETHODIMP Add(IPropertyPage* newVal) override;
    STDMETHODIMP Clear() override;

private:
    std::vector<Microsoft::WRL::ComPtr<IPropertyPage>> pages_;
};
