/*
 * Reads IDictionary contents into standard strings, turning every failing HRESULT into a thrown
 * _com_error through Check.
 */
#include "plugins/support/DictionaryEntries.h"

#include <comdef.h>
#include <wrl/client.h>

namespace VelostraCppLib {

namespace {

void Check(HRESULT hr) {
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

// Uses the stored length, so a null BSTR gives empty text and embedded nulls are kept.
std::wstring Text(const _bstr_t& text) {
    return text.length() != 0 ? std::wstring(static_cast<const wchar_t*>(text), text.length()) : std::wstring();
}

}  // namespace

DictionaryEntryList ReadDictionaryEntries(IDictionary* dictionary) {
    DictionaryEntryList entries;
    if (dictionary == nullptr) {
        return entries;
    }
    Microsoft::WRL::ComPtr<IUnknown> unknown;
    // The enumerator arrives as IUnknown and must also answer IEnumVARIANT, or Check throws.
    Check(dictionary->get__NewEnum(unknown.GetAddressOf()));
    Microsoft::WRL::ComPtr<IEnumVARIANT> enumerator;
    Check(unknown.As(&enumerator));
    for (;;) {
        _variant_t item;
        ULONG fetched = 0;
        const HRESULT hr = enumerator->Next(1, item.GetAddress(), &fetched);
        // Next answers S_FALSE at the end; that passes Check as a success, and the test below ends
        // the loop on it.
        Check(hr);
        if (hr != S_OK || fetched == 0) {
            return entries;
        }
        // An item that is not an object is converted in place; ChangeType throws _com_error when
        // it cannot be.
        if (item.vt != VT_DISPATCH && item.vt != VT_UNKNOWN) {
            item.ChangeType(VT_UNKNOWN);
        }
        IUnknown* element = item.vt == VT_DISPATCH ? static_cast<IUnknown*>(item.pdispVal) : item.punkVal;
        // A null object in the variant is raised as E_NOINTERFACE rather than dereferenced.
        if (element == nullptr) {
            _com_issue_error(E_NOINTERFACE);
        }
        Microsoft::WRL::ComPtr<IDictionaryEntry> entry;
        // Every item must answer IDictionaryEntry; one that does not aborts the whole read with
        // its HRESULT.
        Check(element->QueryInterface(IID_IDictionaryEntry, reinterpret_cast<void**>(entry.GetAddressOf())));
        _bstr_t name;
        _bstr_t value;
        Check(entry->get_Name(name.GetAddress()));
        Check(entry->get_Value(value.GetAddress()));
        entries.emplace_back(Text(name), Text(value));
    }
}

std::wstring ReadDictionaryValue(IDictionary* dictionary, const std::wstring& key) {
    if (dictionary == nullptr) {
        return std::wstring();
    }
    _bstr_t value;
    Check(dictionary->get_Item(_bstr_t(key.c_str()), value.GetAddress()));
    return Text(value);
}

long DictionaryCount(IDictionary* dictionary) {
    long count = 0;
    if (dictionary != nullptr) {
        Check(dictionary->get_Count(&count));
    }
    return count;
}

}  // namespace VelostraCppLib
