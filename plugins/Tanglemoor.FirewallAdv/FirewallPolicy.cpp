/*
 * Reaches the firewall COM API for the plug-in. It builds the default policy factory, lists the
 * policy's rules through the collection's enumerator, compares rule names and turns profile masks
 * into display text. kFirewallProfiles fixes the domain, private, public order in which the
 * profiles are captured and restored.
 */
#include "plugins/Tanglemoor.FirewallAdv/FirewallPolicy.h"

#include <comdef.h>

#include "plugins/support/FormatDictionaryText.h"

using Microsoft::WRL::ComPtr;

const FirewallProfile kFirewallProfiles[3] = {
    {NET_FW_PROFILE2_DOMAIN, L".Domain"},
    {NET_FW_PROFILE2_PRIVATE, L".Private"},
    {NET_FW_PROFILE2_PUBLIC, L".Public"},
};

namespace {

// Rules asked of the enumerator per call.
constexpr ULONG kBatch = 64;

}  // namespace

FirewallPolicyFactory SystemFirewallPolicy() {
    // Each call creates a new in-process NetFwPolicy2, so every capture, restore or fill works on
    // its own policy object.
    return [](INetFwPolicy2** policy) {
        return ::CoCreateInstance(__uuidof(NetFwPolicy2), nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwPolicy2),
                                  reinterpret_cast<void**>(policy));
    };
}

HRESULT EnumerateFirewallRules(INetFwPolicy2* policy, std::vector<ComPtr<INetFwRule>>& rules) {
    // rules is cleared first. After a failure it still holds the rules read before the error.
    rules.clear();
    ComPtr<INetFwRules> collection;
    HRESULT hr = policy->get_Rules(collection.GetAddressOf());
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IUnknown> unknown;
    hr = collection->get__NewEnum(unknown.GetAddressOf());
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IEnumVARIANT> enumerator;
    hr = unknown.As(&enumerator);
    if (FAILED(hr)) {
        return hr;
    }
    // Batches are taken until Next returns something other than S_OK, or until it hands out fewer
    // than kBatch. For example, 130 rules arrive as 64, 64 and then 2, and the loop stops.
    for (;;) {
        VARIANT batch[kBatch];
        ULONG fetched = 0;
        hr = enumerator->Next(kBatch, batch, &fetched);
        if (FAILED(hr)) {
            return hr;
        }
        // fetched is held to kBatch so the loop below never indexes past batch.
        fetched = fetched > kBatch ? kBatch : fetched;
        HRESULT element = S_OK;
        for (ULONG i = 0; i < fetched; ++i) {
            // Passing false lets _variant_t take over the fetched VARIANT, so every element is
            // cleared, even the ones after a failure.
            _variant_t item(batch[i], false);
            ComPtr<INetFwRule> rule;
            if (SUCCEEDED(element)) {
                // Rules may come as VT_DISPATCH or VT_UNKNOWN. Any other type fails the whole
                // enumeration with E_NOINTERFACE.
                IUnknown* object = item.vt == VT_DISPATCH ? item.pdispVal : item.vt == VT_UNKNOWN ? item.punkVal : nullptr;
                element = object != nullptr ? object->QueryInterface(IID_PPV_ARGS(rule.GetAddressOf())) : E_NOINTERFACE;
            }
            if (SUCCEEDED(element)) {
                rules.push_back(rule);
            }
        }
        if (FAILED(element)) {
            return element;
        }
        if (hr != S_OK || fetched < kBatch) {
            return S_OK;
        }
    }
}

// Explicit lengths are passed, so the whole of each string is compared.
bool SameRuleName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                            static_cast<int>(b.size())) == CSTR_EQUAL;
}

std::wstring ProfileText(IDictionary* parameters, long mask) {
    using VelostraCppLib::FormatDictionaryText;
    // 7 is the domain, private and public bits (1, 2 and 4) together. Mask 3 gives "Private,
    // Domain" because parts lists private first, and mask 0 gives an empty text.
    if (mask == 7 || mask == NET_FW_PROFILE2_ALL) {
        return FormatDictionaryText(parameters, L"String.All");
    }
    std::wstring text;
    const struct {
        long bit;
        const wchar_t* key;
    } parts[] = {{NET_FW_PROFILE2_PRIVATE, L"String.Private"},
                 {NET_FW_PROFILE2_DOMAIN, L"String.Domain"},
                 {NET_FW_PROFILE2_PUBLIC, L"String.Public"}};
    for (const auto& part : parts) {
        if ((mask & part.bit) != 0) {
            text += (text.empty() ? L"" : L", ") + FormatDictionaryText(parameters, part.key);
        }
    }
    return text;
}
