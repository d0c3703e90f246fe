#pragma once
#include "pluginlib/VelostraLib.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchImpl.h"

// One name/value pair of a dictionary. Both strings start unset (null) and a
// null argument unsets them again.
class CDictionaryEntry : public velostra::com::DispatchImpl<IDictionaryEntry> {
public:
    void* FindInterface(REFIID iid) noexcept;

    STDMETHODIMP get_Name(BSTR* pVal) override;
    STDMETHODIMP put_Name(BSTR newVal) override;
    STDMETHODIMP get_Value(BSTR* pVal) override;
    STDMETHODIMP put_Value(BSTR newVal) override;

private:
    static HRESULT Replace(velostra::com::UniqueBstr& target, BSTR newVal) noexcept;

    velostra::com::UniqueBstr name_;
    velostra::com::UniqueBstr value_;
};
