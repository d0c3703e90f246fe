/*
 * Checks the plug-in library's dictionary through its vtable and through IDispatch, then the class
 * factories and the module's lifetime. Fixture helpers create objects, put and read string pairs,
 * count and list entries, and call members by name. Each test builds its own objects, so no state
 * carries between tests. Enumerators are taken before later changes to show that they keep a
 * snapshot. The aggregation test pairs each class with a hand-written outer object whose reference
 * count can be read directly.
 */
#include "VelostraLibFixture.h"

#include <algorithm>

using DictionaryTest = VelostraLibTest;
using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

TEST_F(DictionaryTest, AbsentKeyReadsEmptyAndAddsNothing) {
    ComPtr<IDictionary> d = NewDictionary();
    ASSERT_TRUE(d);
    Put(d.Get(), L"present", L"1");
    UniqueBstr value;
    // A missing key is not an error: the read returns S_OK and an empty string.
    ASSERT_EQ(S_OK, d->get_Item(Bstr(L"absent").get(), value.put()));
    EXPECT_EQ(L"", Text(value.get()));
    // Preset to the opposite of the expected answer, so the test proves IsExist wrote it.
    VARIANT_BOOL exists = VARIANT_TRUE;
    EXPECT_EQ(S_OK, d->IsExist(Bstr(L"absent").get(), &exists));
    EXPECT_EQ(VARIANT_FALSE, exists);
    EXPECT_EQ(S_OK, d->IsExist(Bstr(L"present").get(), &exists));
    EXPECT_EQ(VARIANT_TRUE, exists);
    // Reading and testing the absent key must not create it.
    EXPECT_EQ(1, Count(d.Get()));
}

TEST_F(DictionaryTest, PutOfAnExistingKeyKeepsTheEntryObjectAndTakesTheLastValue) {
    ComPtr<IDictionary> d = NewDictionary();
    Put(d.Get(), L"key", L"first");

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, d->get__NewEnum(&unknown));
    ComPtr<IEnumVARIANT> enumerator;
    ASSERT_HRESULT_SUCCEEDED(unknown.As(&enumerator));
    Variant element;
    ASSERT_EQ(S_OK, enumerator->Next(1, &element.v, nullptr));
    // The entry object handed out before the second put is held for comparison.
    ComPtr<IDictionaryEntry> entry;
    ASSERT_HRESULT_SUCCEEDED(element.v.pdispVal->QueryInterface(IID_PPV_ARGS(&entry)));

    // A second put for the same key must update that entry in place, so Count stays 1 and the held
    // entry sees "second".
    Put(d.Get(), L"key", L"second");
    EXPECT_EQ(1, Count(d.Get()));
    EXPECT_EQ(L"second", Get(d.Get(), L"key"));
    UniqueBstr value;
    ASSERT_EQ(S_OK, entry->get_Value(value.put()));
    EXPECT_EQ(L"second", Text(value.get())) << "the entry handed out earlier is the one that changed";
}

TEST_F(DictionaryTest, EnumeratesInTheUserLocaleCollationOrder) {
    // Skipped on other user locales, since the expected order depends on the user's collation.
    if (PRIMARYLANGID(LANGIDFROMLCID(::GetUserDefaultLCID())) != LANG_ENGLISH) {
        GTEST_SKIP() << "the expected order is the English collation";
    }
    ComPtr<IDictionary> d = NewDictionary();
    for (const wchar_t* key : {L"b", L"A", L"a"}) {
        Put(d.Get(), key, std::wstring(L"v") + key);
    }
    // English collation puts lower case before upper case of the same letter and both before "b",
    // so the input order b, A, a comes out a, A, b.
    EXPECT_EQ((Pairs{{L"a", L"va"}, {L"A", L"vA"}, {L"b", L"vb"}}), Entries(d.Get()));
}

TEST_F(DictionaryTest, KeysTheCollationCannotTellApartStaySeparateEntries) {
    // A soft hyphen, a zero-width joiner and a combining accent: the
    // collation may weigh them as nothing, but they are different names and
    // neither may overwrite the other.
    const std::vector<std::wstring> keys = {L"ab", L"a\u00ADb", L"a\u200Db", L"e\u0301", L"\u00E9", L"\u00E9\u00AD"};
    ComPtr<IDictionary> d = NewDictionary();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Put(d.Get(), keys[i], std::to_wstring(i));
    }
    // Six different keys must give six entries.
    EXPECT_EQ(static_cast<long>(keys.size()), Count(d.Get()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(std::to_wstring(i), Get(d.Get(), keys[i])) << "key " << i;
    }
    Pairs entries = Entries(d.Get());
    ASSERT_EQ(keys.size(), entries.size());
    for (const std::wstring& key : keys) {
        // Each key appears exactly once in the enumeration, so no key replaced another.
        EXPECT_EQ(1, std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; }));
    }
    // A further variant that was never put reads empty and adds nothing.
    EXPECT_EQ(L"", Get(d.Get(), L"a\u00AD\u00ADb"));
    EXPECT_EQ(static_cast<long>(keys.size()), Count(d.Get()));
}

TEST_F(DictionaryTest, NullAndEmptyKeysAreTheSameKeyAndEmbeddedNulsCount) {
    ComPtr<IDictionary> d = NewDictionary();
    // A null BSTR key; the following put of "" lands on the same entry, so four puts give three
    // entries.
    ASSERT_EQ(S_OK, d->put_Item(nullptr, Bstr(L"null").get()));
    Put(d.Get(), L"", L"empty");
    // The length-3 string keeps its nul, so "a\0b" is a key distinct from "a".
    Put(d.Get(), std::wstring(L"a\0b", 3), L"with nul");
    Put(d.Get(), L"a", L"plain");
    EXPECT_EQ(3, Count(d.Get()));
    EXPECT_EQ(L"empty", Get(d.Get(), L""));
    EXPECT_EQ(L"with nul", Get(d.Get(), std::wstring(L"a\0b", 3)));
    EXPECT_EQ(L"plain", Get(d.Get(), L"a"));
}

TEST_F(DictionaryTest, EnumeratorIsASnapshotAndClearEmpties) {
    ComPtr<IDictionary> d = NewDictionary();
    Put(d.Get(), L"one", L"1");
    Put(d.Get(), L"two", L"2");
    ComPtr<IUnknown> unknown;
    // Taken while the dictionary holds "one" and "two".
    ASSERT_EQ(S_OK, d->get__NewEnum(&unknown));
    ComPtr<IEnumVARIANT> enumerator;
    ASSERT_HRESULT_SUCCEEDED(unknown.As(&enumerator));

    // Clear and the later put of "three" change only the dictionary, not the enumerator's list.
    ASSERT_EQ(S_OK, d->Clear());
    EXPECT_EQ(0, Count(d.Get()));
    EXPECT_EQ(L"", Get(d.Get(), L"one"));
    Put(d.Get(), L"three", L"3");

    // Two elements asked for at once, then a third that is not there.
    Variant elements[3];
    ULONG fetched = 0;
    // Asking for three from a two-element snapshot returns S_FALSE with fetched set to 2.
    EXPECT_EQ(S_FALSE, enumerator->Next(3, &elements[0].v, &fetched));
    EXPECT_EQ(2u, fetched);
    ComPtr<IDictionaryEntry> entry;
    ASSERT_HRESULT_SUCCEEDED(elements[1].v.pdispVal->QueryInterface(IID_PPV_ARGS(&entry)));
    UniqueBstr name;
    ASSERT_EQ(S_OK, entry->get_Name(name.put()));
    // The second element is "two", and "three", added after the enumerator was made, never
    // appears.
    EXPECT_EQ(L"two", Text(name.get()));

    EXPECT_EQ(S_OK, enumerator->Reset());
    // Skipping past the two elements returns S_FALSE.
    EXPECT_EQ(S_FALSE, enumerator->Skip(5));
    ComPtr<IEnumVARIANT> clone;
    EXPECT_EQ(S_OK, enumerator->Reset());
    EXPECT_EQ(S_OK, enumerator->Skip(1));
    // The clone starts where the original stands, after one element, so it yields one entry and
    // then S_FALSE.
    ASSERT_EQ(S_OK, enumerator->Clone(&clone));
    Variant last;
    EXPECT_EQ(S_OK, clone->Next(1, &last.v, nullptr));
    EXPECT_EQ(VT_DISPATCH, last.v.vt);
    EXPECT_EQ(S_FALSE, clone->Next(1, &last.v, nullptr));
}

TEST_F(DictionaryTest, EntryStartsUnsetAndCopiesItsStrings) {
    ComPtr<IDictionaryEntry> entry = Create<IDictionaryEntry>(CLSID_DictionaryEntry);
    ASSERT_TRUE(entry);
    // A nonzero preset, so the checks below prove the getters wrote nullptr.
    BSTR raw = reinterpret_cast<BSTR>(1);
    ASSERT_EQ(S_OK, entry->get_Name(&raw));
    EXPECT_EQ(nullptr, raw);
    ASSERT_EQ(S_OK, entry->get_Value(&raw));
    EXPECT_EQ(nullptr, raw);

    UniqueBstr given = Bstr(L"name");
    ASSERT_EQ(S_OK, entry->put_Name(given.get()));
    given.reset();  // the entry keeps its own copy
    UniqueBstr name;
    ASSERT_EQ(S_OK, entry->get_Name(name.put()));
    EXPECT_EQ(L"name", Text(name.get()));

    ASSERT_EQ(S_OK, entry->put_Value(Bstr(L"value").get()));
    // Putting null resets the value to a null BSTR rather than keeping the old one.
    ASSERT_EQ(S_OK, entry->put_Value(nullptr));
    ASSERT_EQ(S_OK, entry->get_Value(&raw));
    EXPECT_EQ(nullptr, raw);
    EXPECT_EQ(E_POINTER, entry->get_Name(nullptr));
}

TEST_F(DictionaryTest, LateBoundCallsReachTheSameDictionary) {
    ComPtr<IDictionary> d = NewDictionary();
    ComPtr<IDispatch> dispatch;
    ASSERT_HRESULT_SUCCEEDED(d.As(&dispatch));

    Variant key(std::wstring(L"k")), value(std::wstring(L"v"));
    // As a property put, Item takes the key and then the value.
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Item", DISPATCH_PROPERTYPUT, {&key.v, &value.v}, nullptr));
    EXPECT_EQ(L"v", Get(d.Get(), L"k"));

    Variant item;
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Item", DISPATCH_PROPERTYGET, {&key.v}, &item.v));
    ASSERT_EQ(VT_BSTR, item.v.vt);
    EXPECT_EQ(L"v", Text(item.v.bstrVal));

    // Item is the default member (DISPID 0).
    Variant byDefault;
    // One positional argument and no named ones, invoked through DISPID_VALUE without a name
    // lookup.
    DISPPARAMS parameters = {&key.v, nullptr, 1, 0};
    ASSERT_EQ(S_OK, dispatch->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &parameters, &byDefault.v,
                                     nullptr, nullptr));
    EXPECT_EQ(L"v", Text(byDefault.v.bstrVal));

    Variant count, exists, enumerator;
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Count", DISPATCH_PROPERTYGET, {}, &count.v));
    EXPECT_EQ(VT_I4, count.v.vt);
    EXPECT_EQ(1, count.v.lVal);
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"IsExist", DISPATCH_METHOD, {&key.v}, &exists.v));
    EXPECT_EQ(VT_BOOL, exists.v.vt);
    EXPECT_EQ(VARIANT_TRUE, exists.v.boolVal);

    DISPPARAMS none = {};
    ASSERT_EQ(S_OK, dispatch->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &enumerator.v,
                                     nullptr, nullptr));
    // The enumerator comes back as VT_UNKNOWN.
    EXPECT_EQ(VT_UNKNOWN, enumerator.v.vt);

    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Clear", DISPATCH_METHOD, {}, nullptr));
    EXPECT_EQ(0, Count(d.Get()));

    DISPID id = 0;
    LPOLESTR unknownName[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
    // A name the type does not have is rejected at lookup.
    EXPECT_EQ(DISP_E_UNKNOWNNAME, dispatch->GetIDsOfNames(IID_NULL, unknownName, 1, 0, &id));
}

TEST_F(DictionaryTest, EntryLateBound) {
    ComPtr<IDictionaryEntry> entry = Create<IDictionaryEntry>(CLSID_DictionaryEntry);
    ComPtr<IDispatch> dispatch;
    ASSERT_HRESULT_SUCCEEDED(entry.As(&dispatch));
    Variant name(std::wstring(L"n")), read;
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Name", DISPATCH_PROPERTYPUT, {&name.v}, nullptr));
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Name", DISPATCH_PROPERTYGET, {}, &read.v));
    EXPECT_EQ(L"n", Text(read.v.bstrVal));
}

// --- The class factory and the module's life ---------------------------------

namespace {

// An outer object that aggregates a VelostraLib class and exposes its
// interfaces as its own.
class Outer final : public IUnknown {
public:
    // Answers IUnknown itself, refuses IPersist while counting the question, and passes other
    // interfaces to the inner object; a query made through an inner interface must arrive here to
    // be counted.
    STDMETHODIMP QueryInterface(REFIID iid, void** result) override {
        if (iid == IID_IUnknown) {
            *result = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (iid == IID_IPersist) {  // answered only by the outer
            *result = nullptr;
            ++persistQueries;
            return E_NOINTERFACE;
        }
        return inner ? inner->QueryInterface(iid, result) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    // Starts at 1 for the stack object itself; Release only counts down and never deletes, as the
    // object lives on the stack.
    ULONG references = 1;
    int persistQueries = 0;
    // The inner object's own IUnknown, the only interface an aggregating creator may ask for.
    ComPtr<IUnknown> inner;
};

}  // namespace

TEST_F(DictionaryTest, EveryClassCanBeAggregated) {
    for (const CLSID* classId : {&CLSID_Dictionary, &CLSID_DictionaryEntry, &CLSID_PluginPages, &CLSID_PluginSite}) {
        ComPtr<IClassFactory> factory = Factory(*classId);
        ASSERT_TRUE(factory);
        Outer outer;
        ComPtr<IDispatch> refused;
        // Under COM aggregation rules only IUnknown may be requested when an outer is given, so
        // asking for IDispatch must fail.
        EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_PPV_ARGS(&refused)));
        ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_PPV_ARGS(&outer.inner)));

        ComPtr<IDispatch> dispatch;
        ASSERT_EQ(S_OK, outer.QueryInterface(IID_PPV_ARGS(&dispatch)));
        // Trace: 1 at the start, then 2, because the inner IDispatch adds its reference to the
        // outer; creating the inner added none.
        EXPECT_EQ(2u, outer.references) << "the inner object's interfaces count on the outer";
        // Identity and unknown interfaces go to the outer object.
        ComPtr<IUnknown> identity;
        ASSERT_EQ(S_OK, dispatch->QueryInterface(IID_PPV_ARGS(&identity)));
        // Identity asked through the inner interface must be the outer object.
        EXPECT_EQ(static_cast<IUnknown*>(&outer), identity.Get());
        identity.Reset();
        ComPtr<IPersist> persist;
        EXPECT_EQ(E_NOINTERFACE, dispatch->QueryInterface(IID_PPV_ARGS(&persist)));
        // The IPersist question asked through the inner IDispatch reached the outer exactly once.
        EXPECT_EQ(1, outer.persistQueries);
        dispatch.Reset();
        outer.inner.Reset();
        // Trace: 3 while identity was held, 2 after its reset, 1 after the IDispatch reset.
        EXPECT_EQ(1u, outer.references);
    }
}

TEST_F(DictionaryTest, LibraryStaysLoadedWhileObjectsOrLocksLive) {
    // Nothing exists yet, so the module may unload.
    EXPECT_EQ(S_OK, canUnloadNow_());
    ComPtr<IClassFactory> factory = Factory(CLSID_Dictionary);
    // A live class factory alone keeps the module loaded.
    EXPECT_EQ(S_FALSE, canUnloadNow_());
    ComPtr<IDictionary> d;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&d)));
    // The lock holds the module after both the factory and the dictionary are released.
    ASSERT_EQ(S_OK, factory->LockServer(TRUE));
    factory.Reset();
    d.Reset();
    EXPECT_EQ(S_FALSE, canUnloadNow_()) << "LockServer holds the library";
    // A fresh factory releases the lock; the temporary is released at the end of this statement,
    // so the next check finds nothing alive.
    ASSERT_EQ(S_OK, Factory(CLSID_Dictionary)->LockServer(FALSE));
    EXPECT_EQ(S_OK, canUnloadNow_());
}

TEST_F(DictionaryTest, UnknownClassOrInterfaceIsRefused) {
    ComPtr<IClassFactory> factory;
    // An interface id is not a known class id, and the out pointer is set to null.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject_(IID_IDictionary, IID_PPV_ARGS(&factory)));
    EXPECT_EQ(nullptr, factory.Get());
    ComPtr<IPersist> persist;
    // The class exists but does not answer IPersist, so creation fails and writes null.
    EXPECT_EQ(E_NOINTERFACE, Factory(CLSID_Dictionary)->CreateInstance(nullptr, IID_PPV_ARGS(&persist)));
    EXPECT_EQ(nullptr, persist.Get());
}
