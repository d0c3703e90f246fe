#pragma once
#include <wrl/client.h>

#include <vector>

#include "pluginlib/VelostraLib.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchImpl.h"

// A string-to-string dictionary whose items are DictionaryEntry objects, kept
// in the user locale's collation order of their keys (case-sensitive).
//
// Two different keys that the collation cannot tell apart (one has a soft
// hyphen or another ignorable character the other lacks) stay two entries:
// the collation decides the order and the code units break its ties, so a
// key matches only an entry with exactly the same characters.
class CDictionary : public velostra::com::DispatchImpl<IDictionary> {
public:
    void* FindInterface(REFIID iid) noexcept;

    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP get_Item(BSTR key, BSTR* pVal) override;
    STDMETHODIMP put_Item(BSTR key, BSTR newVal) override;
    STDMETHODIMP get_Count(long* pVal) override;
    STDMETHODIMP IsExist(BSTR key, VARIANT_BOOL* pVal) override;
    STDMETHODIMP Clear() override;

    // The dictionary's order: true when a sorts before b.
    static bool KeyLess(BSTR a, BSTR b) noexcept;

private:
    struct Slot {
        velostra::com::UniqueBstr key;
        Microsoft::WRL::ComPtr<IDictionaryEntry> entry;
    };
    using Slots = std::vector<Slot>;

    // The first slot whose key does not sort before key.
    Slots::iterator LowerBound(BSTR key) noexcept;
    // The slot with exactly this key, or end.
    Slots::iterator Find(BSTR key) noexcept;

    Slots slots_;
};
