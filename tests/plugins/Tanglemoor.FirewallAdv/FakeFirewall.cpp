/*
 * Fakes the Windows Firewall COM objects (policy, rule collection, rule enumerator and single
 * rules), and every one of them reads and writes one shared FakeFirewall. The function from
 * Factory makes a FakePolicy. Its get_Rules makes a FakeRules, whose get__NewEnum makes a
 * FakeEnumerator, whose Next makes a FakeRule for each rule index. Every object holds a shared_ptr
 * to the state, so the state lives as long as any of them. A write first answers any failure
 * HRESULT set in the state, and only on success changes the state and appends a line to changes.
 * Each object also counts itself in a live tally, so a test can see whether every fake was
 * released.
 */
#include "FakeFirewall.h"

#include <comdef.h>

#include "platform/com/ComObject.h"

namespace velostra::test {

namespace {

using Microsoft::WRL::ComPtr;

// The number of fake objects alive now, changed only through the Interlocked calls in Counted.
LONG g_live = 0;

// Defines an override that takes the given parameter types unnamed and answers E_NOTIMPL, so the
// fakes can complete their abstract interfaces with only the members the tests use.
#define FAKE_UNUSED(name, ...) \
    STDMETHODIMP name(__VA_ARGS__) override { return E_NOTIMPL; }

// Counts itself among the live fakes.
class Counted {
protected:
    // Protected, so only a fake can construct or destroy it. Each fake raises the tally when made
    // and lowers it when destroyed, so equal counts before and after a test mean no fake was
    // leaked.
    Counted() { InterlockedIncrement(&g_live); }
    ~Counted() { InterlockedDecrement(&g_live); }
};

// Answers every IDispatch method with E_NOTIMPL, so callers can reach the fakes only through their
// vtable methods and not by late binding.
template <class Interface>
class FakeDispatch : public Interface {
public:
    FAKE_UNUSED(GetTypeInfoCount, UINT*)
    FAKE_UNUSED(GetTypeInfo, UINT, LCID, ITypeInfo**)
    FAKE_UNUSED(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*)
    FAKE_UNUSED(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
};

// Gives the upper-case words used in change lines, as in "rule x TRUE".
const wchar_t* BooleanText(bool value) {
    return value ? L"TRUE" : L"FALSE";
}

// Stands for one rule by its index and keeps no copy, so a change a test makes to the state is
// seen by later calls on a rule that was handed out earlier. The index must stay valid while the
// rule lives, so the rules vector must not shrink meanwhile.
class FakeRule : public FakeDispatch<INetFwRule>, Counted {
public:
    FakeRule(std::shared_ptr<FakeFirewall> state, size_t index) : state_(std::move(state)), index_(index) {}
    void* FindInterface(REFIID iid) noexcept {
        // A rule marked notARule is offered only as IDispatch, so a caller that asks the
        // enumerated element for INetFwRule gets a failure. The settings test expects
        // E_NOINTERFACE in that case.
        if (state_->rules[index_].notARule) {
            return velostra::com::CastTo<IDispatch>(static_cast<INetFwRule*>(this), iid);
        }
        return velostra::com::CastTo<INetFwRule, IDispatch>(this, iid);
    }

    // SysAllocString makes a new BSTR, which the caller frees.
    STDMETHODIMP get_Name(BSTR* name) override {
        *name = SysAllocString(Rule().name.c_str());
        return S_OK;
    }
    STDMETHODIMP get_Profiles(LONG* profiles) override {
        *profiles = Rule().profiles;
        return S_OK;
    }
    STDMETHODIMP get_Enabled(VARIANT_BOOL* enabled) override {
        *enabled = Rule().enabled ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP put_Enabled(VARIANT_BOOL enabled) override {
        // The configured failure is answered before anything changes, so a refused change leaves
        // the rule as it was and adds no line to changes.
        if (FAILED(Rule().putEnabled)) {
            return Rule().putEnabled;
        }
        // Any nonzero VARIANT_BOOL counts as enabled. Enabling rule "a|b", for example, then
        // records "rule a|b TRUE".
        Rule().enabled = enabled != VARIANT_FALSE;
        state_->changes.push_back(L"rule " + Rule().name + L" " + BooleanText(Rule().enabled));
        return S_OK;
    }
    FAKE_UNUSED(put_Name, BSTR)
    FAKE_UNUSED(get_Description, BSTR*)
    FAKE_UNUSED(put_Description, BSTR)
    FAKE_UNUSED(get_ApplicationName, BSTR*)
    FAKE_UNUSED(put_ApplicationName, BSTR)
    FAKE_UNUSED(get_ServiceName, BSTR*)
    FAKE_UNUSED(put_ServiceName, BSTR)
    FAKE_UNUSED(get_Protocol, LONG*)
    FAKE_UNUSED(put_Protocol, LONG)
    FAKE_UNUSED(get_LocalPorts, BSTR*)
    FAKE_UNUSED(put_LocalPorts, BSTR)
    FAKE_UNUSED(get_RemotePorts, BSTR*)
    FAKE_UNUSED(put_RemotePorts, BSTR)
    FAKE_UNUSED(get_LocalAddresses, BSTR*)
    FAKE_UNUSED(put_LocalAddresses, BSTR)
    FAKE_UNUSED(get_RemoteAddresses, BSTR*)
    FAKE_UNUSED(put_RemoteAddresses, BSTR)
    FAKE_UNUSED(get_IcmpTypesAndCodes, BSTR*)
    FAKE_UNUSED(put_IcmpTypesAndCodes, BSTR)
    FAKE_UNUSED(get_Direction, NET_FW_RULE_DIRECTION*)
    FAKE_UNUSED(put_Direction, NET_FW_RULE_DIRECTION)
    FAKE_UNUSED(get_Interfaces, VARIANT*)
    FAKE_UNUSED(put_Interfaces, VARIANT)
    FAKE_UNUSED(get_InterfaceTypes, BSTR*)
    FAKE_UNUSED(put_InterfaceTypes, BSTR)
    FAKE_UNUSED(get_Grouping, BSTR*)
    FAKE_UNUSED(put_Grouping, BSTR)
    FAKE_UNUSED(put_Profiles, LONG)
    FAKE_UNUSED(get_EdgeTraversal, VARIANT_BOOL*)
    FAKE_UNUSED(put_EdgeTraversal, VARIANT_BOOL)
    FAKE_UNUSED(get_Action, NET_FW_ACTION*)
    FAKE_UNUSED(put_Action, NET_FW_ACTION)

private:
    // Looks the rule up on each call, so it always reflects the current state.
    FakeFirewall::Rule& Rule() { return state_->rules[index_]; }

    std::shared_ptr<FakeFirewall> state_;
    size_t index_;
};

// Walks the rules forward from next_ and makes a new FakeRule for each element. Skip, Reset and
// Clone are not implemented, so each enumerator makes one pass only.
class FakeEnumerator : public IEnumVARIANT, Counted {
public:
    explicit FakeEnumerator(std::shared_ptr<FakeFirewall> state) : state_(std::move(state)) {}
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IEnumVARIANT>(this, iid); }

    // Fills at most count elements. With four rules and count 10, for example, it fills four, sets
    // fetched to 4 and answers S_FALSE, and a second call fills none and again answers S_FALSE. A
    // count of 0 answers S_OK and fills nothing.
    STDMETHODIMP Next(ULONG count, VARIANT* elements, ULONG* fetched) override {
        ULONG given = 0;
        while (given < count && next_ < state_->rules.size()) {
            ComPtr<IDispatch> rule;
            // next_++ binds this element to the current index and moves past it.
            velostra::com::ComObject<FakeRule>::CreateAggregatable(nullptr, IID_IDispatch,
                                                                   reinterpret_cast<void**>(rule.GetAddressOf()),
                                                                   state_, next_++);
            VariantInit(&elements[given]);
            elements[given].vt = VT_DISPATCH;
            // Detach hands the only reference to the VARIANT, so the caller's VariantClear
            // releases the rule.
            elements[given].pdispVal = rule.Detach();
            ++given;
        }
        if (fetched != nullptr) {
            *fetched = given;
        }
        return given == count ? S_OK : S_FALSE;
    }
    FAKE_UNUSED(Skip, ULONG)
    FAKE_UNUSED(Reset)
    FAKE_UNUSED(Clone, IEnumVARIANT**)

private:
    std::shared_ptr<FakeFirewall> state_;
    size_t next_ = 0;
};

// The rule collection. get_Count can be made to claim a different number, while enumeration always
// yields the rules that really exist.
class FakeRules : public FakeDispatch<INetFwRules>, Counted {
public:
    explicit FakeRules(std::shared_ptr<FakeFirewall> state) : state_(std::move(state)) {}
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<INetFwRules, IDispatch>(this, iid); }

    // A claimedCount of 0x7FFFFFFF over four rules, for example, answers 2147483647 here while the
    // enumerator still yields four rules.
    STDMETHODIMP get_Count(LONG* count) override {
        *count = state_->claimedCount >= 0 ? state_->claimedCount : static_cast<LONG>(state_->rules.size());
        return S_OK;
    }
    // Each successful call makes a new enumerator that starts at the first rule.
    STDMETHODIMP get__NewEnum(IUnknown** result) override {
        if (FAILED(state_->newEnum)) {
            return state_->newEnum;
        }
        return velostra::com::ComObject<FakeEnumerator>::CreateAggregatable(nullptr, IID_IUnknown,
                                                                          reinterpret_cast<void**>(result), state_);
    }
    FAKE_UNUSED(Add, INetFwRule*)
    FAKE_UNUSED(Remove, BSTR)
    FAKE_UNUSED(Item, BSTR, INetFwRule**)

private:
    std::shared_ptr<FakeFirewall> state_;
};

// The policy. Its per-profile calls look up the profile by type in the shared map.
class FakePolicy : public FakeDispatch<INetFwPolicy2>, Counted {
public:
    explicit FakePolicy(std::shared_ptr<FakeFirewall> state) : state_(std::move(state)) {}
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<INetFwPolicy2, IDispatch>(this, iid); }

    STDMETHODIMP get_FirewallEnabled(NET_FW_PROFILE_TYPE2 type, VARIANT_BOOL* enabled) override {
        // at throws std::out_of_range for a type not in the map. By default the map holds only the
        // domain, private and public entries, so a combined mask such as all profiles throws.
        FakeFirewall::Profile& profile = state_->profiles.at(type);
        if (FAILED(profile.getEnabled)) {
            return profile.getEnabled;
        }
        *enabled = profile.enabled ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP put_FirewallEnabled(NET_FW_PROFILE_TYPE2 type, VARIANT_BOOL enabled) override {
        FakeFirewall::Profile& profile = state_->profiles.at(type);
        if (FAILED(profile.putEnabled)) {
            return profile.putEnabled;
        }
        profile.enabled = enabled != VARIANT_FALSE;
        // Disabling the private profile, for example, records "enabled 2 FALSE".
        state_->changes.push_back(L"enabled " + std::to_wstring(type) + L" " + BooleanText(profile.enabled));
        return S_OK;
    }
    STDMETHODIMP get_ExcludedInterfaces(NET_FW_PROFILE_TYPE2 type, VARIANT* interfaces) override {
        FakeFirewall::Profile& profile = state_->profiles.at(type);
        if (FAILED(profile.getExcluded)) {
            return profile.getExcluded;
        }
        // Builds a zero-based vector of VARIANT BSTRs, so {"eth0","eth1"} fills elements 0 and 1.
        // An empty list still gives an array, with no elements, which a capture stores as an empty
        // list.
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(profile.excluded.size()));
        for (LONG i = 0; i < static_cast<LONG>(profile.excluded.size()); ++i) {
            _variant_t text(profile.excluded[static_cast<size_t>(i)].c_str());
            SafeArrayPutElement(array, &i, &text);
        }
        // The caller owns the array and frees it with VariantClear.
        VariantInit(interfaces);
        interfaces->vt = VT_ARRAY | VT_VARIANT;
        interfaces->parray = array;
        return S_OK;
    }
    STDMETHODIMP put_ExcludedInterfaces(NET_FW_PROFILE_TYPE2 type, VARIANT interfaces) override {
        FakeFirewall::Profile& profile = state_->profiles.at(type);
        if (FAILED(profile.putExcluded)) {
            return profile.putExcluded;
        }
        // Only a VARIANT array is accepted, and this check comes after the configured failure.
        if (interfaces.vt != (VT_ARRAY | VT_VARIANT)) {
            return E_INVALIDARG;
        }
        LONG lower = 0;
        // If the bound calls fail, these starting values make the loop run zero times.
        LONG upper = -1;
        SafeArrayGetLBound(interfaces.parray, 1, &lower);
        SafeArrayGetUBound(interfaces.parray, 1, &upper);
        // The stored list is replaced as a whole, not merged. An element that is not a BSTR is
        // kept and logged as "?".
        profile.excluded.clear();
        std::wstring list;
        for (LONG i = lower; i <= upper; ++i) {
            _variant_t element;
            SafeArrayGetElement(interfaces.parray, &i, element.GetAddress());
            profile.excluded.push_back(element.vt == VT_BSTR ? element.bstrVal : L"?");
            // Joins the list with commas, so {"eth0","eth1"} on the domain profile records
            // "excluded 1 [eth0,eth1]".
            list += (list.empty() ? L"" : L",") + profile.excluded.back();
        }
        state_->changes.push_back(L"excluded " + std::to_wstring(type) + L" [" + list + L"]");
        return S_OK;
    }
    // Makes a new collection over the same state on each successful call.
    STDMETHODIMP get_Rules(INetFwRules** rules) override {
        if (FAILED(state_->getRules)) {
            return state_->getRules;
        }
        return velostra::com::ComObject<FakeRules>::CreateAggregatable(nullptr, __uuidof(INetFwRules),
                                                                     reinterpret_cast<void**>(rules), state_);
    }
    FAKE_UNUSED(get_CurrentProfileTypes, LONG*)
    FAKE_UNUSED(get_BlockAllInboundTraffic, NET_FW_PROFILE_TYPE2, VARIANT_BOOL*)
    FAKE_UNUSED(put_BlockAllInboundTraffic, NET_FW_PROFILE_TYPE2, VARIANT_BOOL)
    FAKE_UNUSED(get_NotificationsDisabled, NET_FW_PROFILE_TYPE2, VARIANT_BOOL*)
    FAKE_UNUSED(put_NotificationsDisabled, NET_FW_PROFILE_TYPE2, VARIANT_BOOL)
    FAKE_UNUSED(get_UnicastResponsesToMulticastBroadcastDisabled, NET_FW_PROFILE_TYPE2, VARIANT_BOOL*)
    FAKE_UNUSED(put_UnicastResponsesToMulticastBroadcastDisabled, NET_FW_PROFILE_TYPE2, VARIANT_BOOL)
    FAKE_UNUSED(get_ServiceRestriction, INetFwServiceRestriction**)
    FAKE_UNUSED(EnableRuleGroup, LONG, BSTR, VARIANT_BOOL)
    FAKE_UNUSED(IsRuleGroupEnabled, LONG, BSTR, VARIANT_BOOL*)
    FAKE_UNUSED(RestoreLocalFirewallDefaults)
    FAKE_UNUSED(get_DefaultInboundAction, NET_FW_PROFILE_TYPE2, NET_FW_ACTION*)
    FAKE_UNUSED(put_DefaultInboundAction, NET_FW_PROFILE_TYPE2, NET_FW_ACTION)
    FAKE_UNUSED(get_DefaultOutboundAction, NET_FW_PROFILE_TYPE2, NET_FW_ACTION*)
    FAKE_UNUSED(put_DefaultOutboundAction, NET_FW_PROFILE_TYPE2, NET_FW_ACTION)
    FAKE_UNUSED(get_IsRuleGroupCurrentlyEnabled, BSTR, VARIANT_BOOL*)
    FAKE_UNUSED(get_LocalPolicyModifyState, NET_FW_MODIFY_STATE*)

private:
    std::shared_ptr<FakeFirewall> state_;
};

}  // namespace

// The lambda holds its own copies of state and hr, so the state lives as long as the function and
// every object it makes. A failing hr is answered on every call and leaves the out pointer
// untouched. Otherwise each call makes a new FakePolicy.
std::function<HRESULT(INetFwPolicy2**)> FakeFirewall::Factory(std::shared_ptr<FakeFirewall> state, HRESULT hr) {
    return [state, hr](INetFwPolicy2** policy) {
        if (FAILED(hr)) {
            return hr;
        }
        return velostra::com::ComObject<FakePolicy>::CreateAggregatable(nullptr, __uuidof(INetFwPolicy2),
                                                                      reinterpret_cast<void**>(policy), state);
    };
}

// Read without an Interlocked call. Tests compare it on their own thread after releasing the
// fakes.
long LiveFirewallFakes() {
    return g_live;
}

}  // namespace velostra::test
