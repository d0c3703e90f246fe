/*
 * Loads the type library embedded in the DLL without registering it and compares it with a
 * hand-written contract. The comparison covers library identity, the order of the interfaces, and
 * each interface's kind, flags and base. Member by member it checks vtable slot, DISPID, invoke
 * kind, flags and arguments. It also checks the system property page interfaces the library
 * describes and the coclasses with their interfaces. Describe renders a FUNCDESC into the same
 * Member shape the table uses, and Show turns both into one line so a mismatch prints whole. Duals
 * are read through their vtable twin, since only that view has slots.
 */
#include "VelostraLibFixture.h"

#include <algorithm>
#include <sstream>

// The type library embedded in VelostraLib.dll, read the way any automation
// client reads it, against the contract's tables.

namespace {

// slot counts IUnknown's three methods and IDispatch's four. A dual's first own member is
// therefore slot 7, and a custom interface's first own member is slot 3.
struct Member {
    int slot;
    std::wstring name;
    std::wstring kind;       // "get", "put" or "method"
    DISPID dispid;           // checked for dual interfaces only
    std::wstring flags;      // "", "restricted" or "hidden"
    std::wstring arguments;  // "in BSTR key, out retval BSTR* pVal"; a name "?" is not checked
};

// dual means the library lists the interface as a dispatch type whose vtable twin derives from
// IDispatch; otherwise it is a plain interface deriving from IUnknown.
struct InterfaceSpec {
    std::wstring name;
    IID iid;
    bool dual;
    std::vector<Member> members;
};

const std::vector<InterfaceSpec>& Contract() {
    // Built once on first use. Interface order is checked against the library's order, and member
    // order must match the type info's function index. DISPIDs on the non-dual rows are
    // placeholders that the comparison overwrites.
    static const std::vector<InterfaceSpec> contract = {
        {L"IDictionaryEntry", IID_IDictionaryEntry, true,
         {{7, L"Name", L"get", 1, L"", L"out retval BSTR* pVal"},
          {8, L"Name", L"put", 1, L"", L"in BSTR ?"},
          {9, L"Value", L"get", 2, L"", L"out retval BSTR* pVal"},
          {10, L"Value", L"put", 2, L"", L"in BSTR ?"}}},
        {L"IDictionary", IID_IDictionary, true,
         {{7, L"_NewEnum", L"get", -4, L"restricted", L"out retval IUnknown** pVal"},
          {8, L"Item", L"get", 0, L"", L"in BSTR key, out retval BSTR* pVal"},
          {9, L"Item", L"put", 0, L"", L"in BSTR key, in BSTR ?"},
          {10, L"Count", L"get", 1, L"", L"out retval long* pVal"},
          {11, L"IsExist", L"method", 2, L"", L"in BSTR key, out retval VARIANT_BOOL* pVal"},
          {12, L"Clear", L"method", 3, L"", L""}}},
        {L"IPluginSiteObserver", IID_IPluginSiteObserver, false,
         {{3, L"OnPrompt", L"method", 0, L"", L"in long priority, in BSTR message"}}},
        {L"IPluginPages", IID_IPluginPages, true,
         {{7, L"_NewEnum", L"get", -4, L"restricted", L"out retval IUnknown** pVal"},
          {8, L"Item", L"get", 0, L"", L"in long index, out retval IPropertyPage** pVal"},
          {9, L"Count", L"get", 1, L"", L"out retval long* pVal"},
          {10, L"Add", L"method", 2, L"", L"in IPropertyPage* newVal"},
          {11, L"Clear", L"method", 3, L"", L""}}},
        {L"IPluginSite", IID_IPluginSite, true,
         {{7, L"Initialize", L"method", 40, L"hidden", L"in BSTR locale, in IPluginSiteObserver* pObserver"},
          {8, L"locale", L"get", 1, L"", L"out retval BSTR* pVal"},
          {9, L"Parameter", L"get", 2, L"", L"out retval IDictionary** pVal"},
          {10, L"Configuration", L"get", 3, L"", L"out retval IDictionary** pVal"},
          {11, L"PluginPages", L"get", 4, L"", L"out retval IPluginPages** pVal"},
          {12, L"Prompt", L"method", 20, L"", L"in long priority, in BSTR message"},
          {13, L"Initialize2", L"method", 41, L"hidden", L"in IDictionary* pVariables, in IPluginSiteObserver* pObserver"},
          {14, L"ConfigurationXml", L"get", 5, L"", L"out retval BSTR* pVal"},
          {15, L"ConfigurationXml", L"put", 5, L"", L"in BSTR ?"},
          {16, L"PreviousConfiguration", L"get", 6, L"", L"out retval IDictionary** pVal"},
          {17, L"Version", L"get", 7, L"", L"out retval long* pVal"},
          {18, L"GetPrivateFilePath", L"method", 21, L"", L"in BSTR Name, out retval BSTR* pPath"}}},
        {L"IPlugin", IID_IPlugin, false,
         {{3, L"Initialize", L"method", 0, L"", L"in IPluginSite* site"},
          {4, L"GetSystemConfiguration", L"method", 0, L"", L"out retval long* result"},
          {5, L"SetSystemConfiguration", L"method", 0, L"", L"out retval long* result"}}},
    };
    return contract;
}

std::wstring TypeName(ITypeInfo* owner, const TYPEDESC& type) {
    // Writes a type as the contract does. VT_PTR recurses and appends "*", so a pointer to a
    // pointer to a user-defined IDictionary prints "IDictionary**" and a pointer to VT_UNKNOWN
    // prints "IUnknown**". Any other VARTYPE prints as "vt" plus its number, so a mismatch still
    // shows what was found.
    switch (type.vt) {
        case VT_BSTR: return L"BSTR";
        case VT_I4: return L"long";
        case VT_BOOL: return L"VARIANT_BOOL";
        case VT_UNKNOWN: return L"IUnknown*";
        case VT_DISPATCH: return L"IDispatch*";
        case VT_PTR: return TypeName(owner, *type.lptdesc) + L"*";
        case VT_USERDEFINED: {
            ComPtr<ITypeInfo> referenced;
            UniqueBstr name;
            if (FAILED(owner->GetRefTypeInfo(type.hreftype, &referenced)) ||
                FAILED(referenced->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr))) {
                // This marker is what the property page test searches for when checking that
                // structures resolve.
                return L"<unresolved>";
            }
            return Text(name.get());
        }
        default: return L"vt" + std::to_wstring(type.vt);
    }
}

// One member as the table writes it.
Member Describe(ITypeInfo* info, UINT index) {
    FUNCDESC* function = nullptr;
    // A failed GetFuncDesc is recorded, and an all-default Member is returned, which then fails
    // the comparison.
    EXPECT_HRESULT_SUCCEEDED(info->GetFuncDesc(index, &function));
    if (!function) {
        return {};
    }
    Member member;
    // oVft is a byte offset into the vtable; for example, 56 bytes with 8-byte pointers is slot 7.
    member.slot = function->oVft / static_cast<int>(sizeof(void*));
    member.dispid = function->memid;
    member.kind = function->invkind == INVOKE_PROPERTYGET   ? L"get"
                  : function->invkind == INVOKE_PROPERTYPUT ? L"put"
                                                            : L"method";
    // hidden is tested second, so a member carrying both flags reports only "hidden".
    if (function->wFuncFlags & FUNCFLAG_FRESTRICTED) member.flags = L"restricted";
    if (function->wFuncFlags & FUNCFLAG_FHIDDEN) member.flags = L"hidden";
    EXPECT_EQ(VT_HRESULT, function->elemdescFunc.tdesc.vt) << "every method returns an HRESULT";

    // Sixteen entries hold the member name in names[0] followed by up to fifteen parameter names.
    BSTR names[16] = {};
    UINT count = 0;
    info->GetNames(function->memid, names, 16, &count);
    // A property put shares its DISPID, and so its names, with the get: the
    // leading arguments are named alike, the new value has no name of its own.
    UINT named = count;
    // GetNames may return the get's names for a put, for example Item, key and pVal (count 3).
    // Capping at cParams 2 keeps pVal off the new value, which then prints as "?".
    if (function->invkind == INVOKE_PROPERTYPUT) {
        named = std::min<UINT>(count, static_cast<UINT>(function->cParams));
    }
    member.name = Text(names[0]);
    std::wostringstream arguments;
    for (SHORT i = 0; i < function->cParams; ++i) {
        const ELEMDESC& parameter = function->lprgelemdescParam[i];
        const USHORT direction = parameter.paramdesc.wParamFlags;
        if (i) arguments << L", ";
        arguments << ((direction & PARAMFLAG_FOUT) ? L"out " : L"in ");
        if (direction & PARAMFLAG_FRETVAL) arguments << L"retval ";
        arguments << TypeName(info, parameter.tdesc) << L" ";
        // Parameters past the named ones print "?", e.g. "in BSTR key, in BSTR ?" for put Item.
        arguments << (static_cast<UINT>(i + 1) < named ? Text(names[i + 1]) : std::wstring(L"?"));
    }
    member.arguments = arguments.str();
    // GetNames allocates each name it returns, so exactly count of them are freed before the
    // FUNCDESC is handed back.
    for (UINT i = 0; i < count; ++i) ::SysFreeString(names[i]);
    info->ReleaseFuncDesc(function);
    return member;
}

std::wstring Show(const Member& m) {
    // Puts every field on one line, e.g. "slot 8 get Item [0] {} (in BSTR key, out retval BSTR*
    // pVal)", so EXPECT_EQ shows both sides whole.
    std::wostringstream text;
    text << L"slot " << m.slot << L" " << m.kind << L" " << m.name << L" [" << m.dispid << L"] {" << m.flags << L"} ("
         << m.arguments << L")";
    return text.str();
}

std::string Narrow(const std::wstring& text) {
    // Keeps only the low byte of each character; used only to build failure messages.
    return std::string(text.begin(), text.end());
}

// Name and containing library of the interface a type derives from.
std::pair<std::wstring, GUID> BaseOf(ITypeInfo* info) {
    HREFTYPE reference = 0;
    ComPtr<ITypeInfo> base;
    ComPtr<ITypeLib> library;
    UINT index = 0;
    UniqueBstr name;
    TLIBATTR* attributes = nullptr;
    if (FAILED(info->GetRefTypeOfImplType(0, &reference)) || FAILED(info->GetRefTypeInfo(reference, &base)) ||
        FAILED(base->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr)) ||
        FAILED(base->GetContainingTypeLib(&library, &index)) || FAILED(library->GetLibAttr(&attributes))) {
        return {L"<none>", GUID_NULL};
    }
    // The GUID is copied out before ReleaseTLibAttr frees the structure that holds it.
    GUID libraryId = attributes->guid;
    library->ReleaseTLibAttr(attributes);
    return {Text(name.get()), libraryId};
}

// {00020430-0000-0000-C000-000000000046}, the OLE automation library.
const GUID kStdOle = {0x00020430, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class TypeLibraryTest : public VelostraLibTest {
protected:
    void SetUp() override {
        VelostraLibTest::SetUp();
        // REGKIND_NONE reads the library from the DLL's resources without writing to the registry,
        // so these tests don't depend on registration.
        ASSERT_EQ(S_OK, ::LoadTypeLibEx(DllPath().c_str(), REGKIND_NONE, &library_));
    }
    void TearDown() override {
        // The library is released before the base TearDown ends COM and checks that the DLL can
        // unload.
        library_.Reset();
        VelostraLibTest::TearDown();
    }

    // The interface's description with its vtable slots (the vtable twin of a dual).
    ComPtr<ITypeInfo> VtableInfo(REFGUID iid) {
        ComPtr<ITypeInfo> info;
        EXPECT_EQ(S_OK, library_->GetTypeInfoOfGuid(iid, &info));
        if (!info) return info;
        TYPEATTR* attributes = nullptr;
        EXPECT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attributes));
        // A dual is listed as TKIND_DISPATCH. Implemented-type index -1 reaches its
        // TKIND_INTERFACE twin, which carries the vtable slots; other kinds are returned as they
        // are.
        const bool dispatch = attributes->typekind == TKIND_DISPATCH;
        info->ReleaseTypeAttr(attributes);
        if (dispatch) {
            HREFTYPE vtable = 0;
            ComPtr<ITypeInfo> twin;
            EXPECT_EQ(S_OK, info->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable));
            EXPECT_EQ(S_OK, info->GetRefTypeInfo(vtable, &twin));
            return twin;
        }
        return info;
    }

    ComPtr<ITypeLib> library_;
};

}  // namespace

TEST_F(TypeLibraryTest, LibraryIdentity) {
    // The locale must be 0 (language neutral), and syskind must match this binary's pointer size.
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, library_->GetLibAttr(&attributes));
    EXPECT_TRUE(::IsEqualGUID(LIBID_VelostraLib, attributes->guid));
    EXPECT_EQ(1, attributes->wMajorVerNum);
    EXPECT_EQ(0, attributes->wMinorVerNum);
    EXPECT_EQ(0u, attributes->lcid) << "language neutral";
    EXPECT_EQ(sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32, attributes->syskind);
    library_->ReleaseTLibAttr(attributes);

    UniqueBstr name, help;
    // Index -1 asks for the library's own name and help string rather than those of one of its
    // types.
    ASSERT_EQ(S_OK, library_->GetDocumentation(-1, name.put(), help.put(), nullptr, nullptr));
    EXPECT_EQ(L"VelostraLib", Text(name.get()));
    EXPECT_EQ(L"Velostra 1.0 Type Library", Text(help.get()));
}

TEST_F(TypeLibraryTest, InterfacesComeInTheContractsOrder) {
    std::vector<std::wstring> names;
    for (UINT i = 0; i < library_->GetTypeInfoCount(); ++i) {
        UniqueBstr name;
        ASSERT_EQ(S_OK, library_->GetDocumentation(static_cast<INT>(i), name.put(), nullptr, nullptr, nullptr));
        names.push_back(Text(name.get()));
    }
    // Only relative order is checked: each contract name must come after the previous one, so
    // other type infos such as structures may sit in between. Starting at -1 lets the first match
    // be at index 0.
    std::ptrdiff_t previous = -1;
    for (const InterfaceSpec& spec : Contract()) {
        auto found = std::find(names.begin(), names.end(), spec.name);
        ASSERT_NE(names.end(), found) << Narrow(spec.name);
        EXPECT_GT(found - names.begin(), previous) << Narrow(spec.name) << " out of order";
        previous = found - names.begin();
    }
}

TEST_F(TypeLibraryTest, EverySlotAndDispidMatchesTheContract) {
    for (const InterfaceSpec& spec : Contract()) {
        SCOPED_TRACE(Narrow(spec.name));
        ComPtr<ITypeInfo> listed;
        ASSERT_EQ(S_OK, library_->GetTypeInfoOfGuid(spec.iid, &listed));
        TYPEATTR* attributes = nullptr;
        ASSERT_HRESULT_SUCCEEDED(listed->GetTypeAttr(&attributes));
        // The listed kind tells whether the library exposes the interface as dual.
        EXPECT_EQ(spec.dual ? TKIND_DISPATCH : TKIND_INTERFACE, attributes->typekind);
        listed->ReleaseTypeAttr(attributes);

        ComPtr<ITypeInfo> info = VtableInfo(spec.iid);
        ASSERT_TRUE(info);
        ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attributes));
        const WORD automation = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;
        // Masking ignores unrelated flags: duals need both flags, and custom interfaces must have
        // neither.
        EXPECT_EQ(spec.dual ? automation : 0, attributes->wTypeFlags & automation) << "dual and automation-compatible";
        info->ReleaseTypeAttr(attributes);
        // The base is read from the vtable view, so a dual's twin must derive from IDispatch and a
        // custom interface from IUnknown, both taken from the standard automation library.
        auto [baseName, baseLibrary] = BaseOf(info.Get());
        EXPECT_EQ(spec.dual ? L"IDispatch" : L"IUnknown", baseName);
        EXPECT_TRUE(::IsEqualGUID(kStdOle, baseLibrary)) << "the base comes from the OLE automation library";

        ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attributes));
        const UINT functions = attributes->cFuncs;
        EXPECT_EQ(TKIND_INTERFACE, attributes->typekind);
        // cbSizeVft spans every slot up to the last contract member. For example, IDictionary's
        // last slot 12 gives 13 pointers, or 104 bytes with 8-byte pointers, so a missing or extra
        // trailing method changes it.
        EXPECT_EQ((spec.members.back().slot + 1) * sizeof(void*), attributes->cbSizeVft);
        info->ReleaseTypeAttr(attributes);
        // cFuncs counts only the interface's own functions, not inherited ones, which is exactly
        // what the contract lists.
        ASSERT_EQ(spec.members.size(), functions);
        for (UINT i = 0; i < functions; ++i) {
            Member actual = Describe(info.Get(), i);
            Member expected = spec.members[i];
            if (!spec.dual) {
                expected.dispid = actual.dispid;  // custom interfaces have no dispatch ids
            }
            // "?" leaves a parameter name open: the contract names no put value.
            if (expected.arguments.size() > 1 && expected.arguments.compare(expected.arguments.size() - 1, 1, L"?") == 0) {
                // The actual name after the last space is replaced, so "in BSTR key, in BSTR
                // newVal" becomes "in BSTR key, in BSTR ?", whatever the library calls the value.
                const std::size_t cut = actual.arguments.rfind(L' ');
                if (cut != std::wstring::npos) actual.arguments = actual.arguments.substr(0, cut) + L" ?";
            }
            EXPECT_EQ(Show(expected), Show(actual));
        }
    }
}

TEST_F(TypeLibraryTest, DescribesThePropertyPageInterfacesAndTheirStructures) {
    // The two interfaces are checked as plain IUnknown-derived interfaces whose own methods start
    // at slot 3 in the listed order.
    const IID propertyPage = {0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    const IID propertyPageSite = {0xB196B28C, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    struct Expected {
        IID iid;
        std::vector<std::wstring> methods;
    };
    const std::vector<Expected> expected = {
        {propertyPage,
         {L"SetPageSite", L"Activate", L"Deactivate", L"GetPageInfo", L"SetObjects", L"Show", L"Move", L"IsPageDirty",
          L"Apply", L"Help", L"TranslateAccelerator"}},
        {propertyPageSite, {L"OnStatusChange", L"GetLocaleID", L"GetPageContainer", L"TranslateAccelerator"}},
    };
    for (const Expected& e : expected) {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(S_OK, library_->GetTypeInfoOfGuid(e.iid, &info));
        auto [baseName, baseLibrary] = BaseOf(info.Get());
        EXPECT_EQ(L"IUnknown", baseName);
        for (UINT i = 0; i < e.methods.size(); ++i) {
            Member m = Describe(info.Get(), i);
            // Slot 3 plus the index means no method is missing or reordered ahead of this one.
            EXPECT_EQ(static_cast<int>(3 + i), m.slot);
            EXPECT_EQ(e.methods[i], m.name);
        }
    }
    // The structures resolve inside this library: PROPPAGEINFO, RECT, MSG.
    ComPtr<ITypeInfo> page = VtableInfo(propertyPage);
    // Index 3 is GetPageInfo. Indexes 1, 3, 6 and 10 are Activate, GetPageInfo, Move and
    // TranslateAccelerator, whose parameters use those structures, so none may print as
    // unresolved.
    EXPECT_EQ(L"out tagPROPPAGEINFO* pPageInfo", Describe(page.Get(), 3).arguments);
    for (UINT index : {1u, 3u, 6u, 10u}) {
        const std::wstring arguments = Describe(page.Get(), index).arguments;
        EXPECT_EQ(std::wstring::npos, arguments.find(L"<unresolved>")) << Narrow(arguments);
    }
}

TEST_F(TypeLibraryTest, CoclassesWithTheirInterfaces) {
    struct Expected {
        CLSID id;
        std::wstring name, description, interfaces;
    };
    const std::vector<Expected> classes = {
        {CLSID_Dictionary, L"Dictionary", L"Dictionary Class", L"IUnknown(default) IDictionary"},
        {CLSID_PluginPages, L"PluginPages", L"PluginPages Class", L"IUnknown(default) IPluginPages"},
        {CLSID_PluginSite, L"PluginSite", L"PluginSite Class", L"IUnknown(default) IPluginSite IPropertyPageSite"},
        {CLSID_DictionaryEntry, L"DictionaryEntry", L"DictionaryEntry Class", L"IDictionaryEntry(default)"},
    };
    for (const Expected& c : classes) {
        SCOPED_TRACE(Narrow(c.name));
        ComPtr<ITypeInfo> info;
        // The coclass is looked up by its CLSID, and its documentation supplies both the name and
        // the description that registration writes.
        ASSERT_EQ(S_OK, library_->GetTypeInfoOfGuid(c.id, &info));
        UniqueBstr name, description;
        ASSERT_EQ(S_OK, info->GetDocumentation(MEMBERID_NIL, name.put(), description.put(), nullptr, nullptr));
        EXPECT_EQ(c.name, Text(name.get()));
        EXPECT_EQ(c.description, Text(description.get()));
        TYPEATTR* attributes = nullptr;
        ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attributes));
        EXPECT_EQ(TKIND_COCLASS, attributes->typekind);
        // FCANCREATE marks the class as one that clients may create.
        EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FCANCREATE);
        const UINT count = attributes->cImplTypes;
        info->ReleaseTypeAttr(attributes);
        std::wstring interfaces;
        for (UINT i = 0; i < count; ++i) {
            HREFTYPE reference = 0;
            ComPtr<ITypeInfo> implemented;
            UniqueBstr implementedName;
            INT flags = 0;
            ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(i, &reference));
            ASSERT_EQ(S_OK, info->GetRefTypeInfo(reference, &implemented));
            ASSERT_EQ(S_OK, implemented->GetDocumentation(MEMBERID_NIL, implementedName.put(), nullptr, nullptr, nullptr));
            ASSERT_EQ(S_OK, info->GetImplTypeFlags(i, &flags));
            // Interfaces are joined in the library's order, with "(default)" after the default
            // one, e.g. "IUnknown(default) IDictionary".
            interfaces += (i ? L" " : L"") + Text(implementedName.get()) + ((flags & IMPLTYPEFLAG_FDEFAULT) ? L"(default)" : L"");
        }
        EXPECT_EQ(c.interfaces, interfaces);
    }
}
