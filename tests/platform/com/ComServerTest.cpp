/*
 * Loads the test COM server DLL by path, resolves its five standard exports, and checks the
 * registry entries they write and remove in the machine scope and the user scope. Entries are read
 * back through Value and Exists, relative to a ClassesRoot, so one set of expectations serves both
 * scopes. Every fixture test runs in a fresh single-threaded apartment, and TearDown uninstalls
 * from both scopes whatever the outcome, so a failed test leaves nothing in the shared prefix. The
 * two ServerRegistrationTest cases call com::InstallServer, com::RegisterServer and
 * com::IsPerUserCommandLine directly, with a server table whose second class cannot be written.
 */
#include <windows.h>
#include <objbase.h>
#include <ocidl.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "TestPaths.h"
#include "foundation/UniqueHandle.h"
#include "platform/com/ServerRegistration.h"
#include "tests/platform/com/ComTestServerIds.h"

// The test server registered, created and installed through the exports
// every server of ours shares, with its entries read back from the test
// prefix's registry.

namespace velostra::test {
namespace {

// StringFromGUID2 writes the braced form, 38 characters plus the terminator, so 40 is enough;
// because the buffer starts zeroed, a failed call yields an empty string.
std::wstring GuidText(const GUID& id) {
    wchar_t text[40] = {};
    ::StringFromGUID2(id, text, 40);
    return text;
}

// Where a scope's entries land: the machine's and the user's classes keys.
struct ClassesRoot {
    // Both scopes share one relative path and differ only in their root key.
    HKEY root;
    const wchar_t* path;
};
const ClassesRoot kMachine = {HKEY_LOCAL_MACHINE, L"Software\\Classes\\"};
const ClassesRoot kUser = {HKEY_CURRENT_USER, L"Software\\Classes\\"};

// With name null this reads the key's default value. RRF_RT_REG_SZ rejects any other type, so a
// missing key, a missing value, a value of another type and a value over 1024 characters all give
// nullopt.
std::optional<std::wstring> Value(const ClassesRoot& classes, const std::wstring& key, const wchar_t* name = nullptr) {
    wchar_t data[1024] = {};
    DWORD size = sizeof(data);
    const std::wstring path = classes.path + key;
    if (::RegGetValueW(classes.root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

// Only whether the key opens counts, so a key that holds no values still exists.
bool Exists(const ClassesRoot& classes, const std::wstring& key) {
    UniqueRegKey opened;
    const std::wstring path = classes.path + key;
    return ::RegOpenKeyExW(classes.root, path.c_str(), 0, KEY_READ, opened.put()) == ERROR_SUCCESS;
}

// These key paths are built during static initialisation from the ids in ComTestServerIds.h. They
// are relative to a ClassesRoot path.
const std::wstring kNamedKey = L"CLSID\\" + GuidText(kNamedTestClass);
const std::wstring kUnnamedKey = L"CLSID\\" + GuidText(kUnnamedTestClass);
const std::wstring kProgId = kNamedTestProgId;
const std::wstring kLibraryKey = L"TypeLib\\" + GuidText(kTestServerLibrary);
const std::wstring kAppIdKey = L"AppID\\" + GuidText(kTestServerAppId);

// Every key the server may write: none is left after unregistering.
const std::wstring kAllKeys[] = {kNamedKey,  kUnnamedKey, kProgId, kProgId + L".1",
                                 kLibraryKey, kAppIdKey,  L"AppID\\VelostraComTestServer.dll"};

// Each test loads its own copy of the module and looks up its entry points again.
class ComServerTest : public testing::Test {
protected:
    using Entry = HRESULT(STDAPICALLTYPE*)();
    using InstallEntry = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);
    using ClassObjectEntry = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

    void SetUp() override {
        // The unnamed class's property page creates windows on this thread, so the thread must be
        // a single-threaded apartment.
        ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        path_ = TestProgramDir() + L"\\VelostraComTestServer.dll";
        module_ = ::LoadLibraryW(path_.c_str());
        ASSERT_NE(nullptr, module_);
        // Find only records a missing export with EXPECT, so the fixture goes on and that pointer
        // stays null.
        registerServer_ = Find<Entry>("DllRegisterServer");
        unregisterServer_ = Find<Entry>("DllUnregisterServer");
        install_ = Find<InstallEntry>("DllInstall");
        getClassObject_ = Find<ClassObjectEntry>("DllGetClassObject");
        canUnloadNow_ = Find<Entry>("DllCanUnloadNow");
    }

    void TearDown() override {
        // Leave the shared prefix as it was, whatever failed.
        if (install_) {
            // Both scopes are uninstalled, the user scope first, because a test may have
            // registered in either.
            install_(FALSE, L"user");
            install_(FALSE, nullptr);
        }
        if (module_) {
            ::FreeLibrary(module_);
        }
        ::CoUninitialize();
    }

    template <class Function>
    Function Find(const char* name) {
        // GetProcAddress returns an untyped FARPROC; it is cast to the export's real signature
        // here.
        auto found = reinterpret_cast<Function>(::GetProcAddress(module_, name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }

    // The entries of a registered server in one scope.
    void ExpectRegistered(const ClassesRoot& classes) {
        const std::wstring named = GuidText(kNamedTestClass);
        const std::wstring library = GuidText(kTestServerLibrary);
        EXPECT_EQ(L"Named Test Class", Value(classes, kNamedKey));
        std::optional<std::wstring> server = Value(classes, kNamedKey + L"\\InprocServer32");
        ASSERT_TRUE(server);
        // The registered server path is compared case-insensitively with the path that was loaded.
        // The ASSERT_TRUE above ends only this helper, not the calling test.
        EXPECT_EQ(0, ::lstrcmpiW(path_.c_str(), server->c_str()));
        EXPECT_EQ(L"Apartment", Value(classes, kNamedKey + L"\\InprocServer32", L"ThreadingModel"));
        EXPECT_EQ(kProgId + L".1", Value(classes, kNamedKey + L"\\ProgID"));
        EXPECT_EQ(kProgId, Value(classes, kNamedKey + L"\\VersionIndependentProgID"));
        EXPECT_TRUE(Exists(classes, kNamedKey + L"\\Programmable"));
        EXPECT_EQ(library, Value(classes, kNamedKey + L"\\TypeLib"));
        // Only the unnamed class carries a Version subkey, which is checked below.
        EXPECT_FALSE(Exists(classes, kNamedKey + L"\\Version"));
        // Both the versioned ProgID and the version-independent ProgID resolve to the named class,
        // and CurVer points to the versioned one.
        EXPECT_EQ(named, Value(classes, kProgId + L".1\\CLSID"));
        EXPECT_EQ(named, Value(classes, kProgId + L"\\CLSID"));
        EXPECT_EQ(kProgId + L".1", Value(classes, kProgId + L"\\CurVer"));

        // The class without a ProgID: its CLSID entries only, with the
        // version and the type library it asks for and nothing else.
        EXPECT_EQ(L"Unnamed Test Class", Value(classes, kUnnamedKey));
        EXPECT_EQ(L"Apartment", Value(classes, kUnnamedKey + L"\\InprocServer32", L"ThreadingModel"));
        EXPECT_EQ(L"1.0", Value(classes, kUnnamedKey + L"\\Version"));
        EXPECT_EQ(library, Value(classes, kUnnamedKey + L"\\TypeLib"));
        for (const wchar_t* absent : {L"\\ProgID", L"\\VersionIndependentProgID", L"\\Programmable"}) {
            EXPECT_FALSE(Exists(classes, kUnnamedKey + absent)) << absent;
        }

        // The type library is checked under version 1.0. The AppID appears twice, keyed by its
        // GUID and keyed by the DLL's file name.
        EXPECT_EQ(L"Velostra COM test server", Value(classes, kLibraryKey + L"\\1.0"));
        EXPECT_EQ(L"VelostraComTestServer", Value(classes, kAppIdKey));
        EXPECT_EQ(GuidText(kTestServerAppId), Value(classes, L"AppID\\VelostraComTestServer.dll", L"AppID"));
    }

    void ExpectNothingLeft(const ClassesRoot& classes) {
        for (const std::wstring& key : kAllKeys) {
            // The key is narrowed character by character only for the failure message, which holds
            // for these ASCII key names.
            EXPECT_FALSE(Exists(classes, key)) << std::string(key.begin(), key.end());
        }
    }

    std::wstring path_;
    HMODULE module_ = nullptr;
    Entry registerServer_ = nullptr;
    Entry unregisterServer_ = nullptr;
    InstallEntry install_ = nullptr;
    ClassObjectEntry getClassObject_ = nullptr;
    Entry canUnloadNow_ = nullptr;
};

TEST_F(ComServerTest, RegistersBothClassesAndUnregistersWithoutATrace) {
    // DllRegisterServer writes to the machine scope, so only kMachine is checked.
    ASSERT_EQ(S_OK, registerServer_());
    ExpectRegistered(kMachine);

    // Registered, the named class is found the ordinary COM way.
    CLSID byProgId = {};
    // CLSIDFromProgID finds the class through the registry entries just written.
    ASSERT_EQ(S_OK, ::CLSIDFromProgID(kNamedTestProgId, &byProgId));
    EXPECT_TRUE(::IsEqualCLSID(kNamedTestClass, byProgId));

    ASSERT_EQ(S_OK, unregisterServer_());
    ExpectNothingLeft(kMachine);
    // Unregistering what is not registered is no error.
    EXPECT_EQ(S_OK, unregisterServer_());
}

TEST_F(ComServerTest, CreatesEachClassByItsClassIdWithoutRegistration) {
    Microsoft::WRL::ComPtr<IClassFactory> factory;
    // DllGetClassObject works here without any registry entry.
    ASSERT_EQ(S_OK, getClassObject_(kNamedTestClass, IID_PPV_ARGS(&factory)));
    EXPECT_EQ(S_FALSE, canUnloadNow_()) << "a factory holds the module";
    Microsoft::WRL::ComPtr<IPersist> named;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&named)));
    CLSID created = {};
    ASSERT_EQ(S_OK, named->GetClassID(&created));
    EXPECT_TRUE(::IsEqualCLSID(kNamedTestClass, created));

    // The class without a ProgID is a property page made from the server's
    // own dialog, shown in a window of this test.
    ASSERT_EQ(S_OK, getClassObject_(kUnnamedTestClass, IID_PPV_ARGS(&factory)));
    Microsoft::WRL::ComPtr<IPropertyPage> page;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&page)));
    // cb, the first member, must hold the structure size before GetPageInfo is called. The strings
    // the page hands back are then freed with CoTaskMemFree.
    PROPPAGEINFO info = {sizeof(info)};
    ASSERT_EQ(S_OK, page->GetPageInfo(&info));
    EXPECT_GT(info.size.cx, 0);
    EXPECT_GT(info.size.cy, 0);
    ::CoTaskMemFree(info.pszTitle);
    ::CoTaskMemFree(info.pszDocString);
    ::CoTaskMemFree(info.pszHelpFile);
    const HWND parent = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                          nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    const RECT area = {0, 0, info.size.cx, info.size.cy};
    ASSERT_EQ(S_OK, page->Activate(parent, &area, FALSE));
    // The activated page's dialog is the host's first child, and the static text sits inside it.
    const HWND text = ::FindWindowExW(::GetWindow(parent, GW_CHILD), nullptr, L"Static", nullptr);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(IDC_TEST_PAGE_TEXT, ::GetDlgCtrlID(text));
    EXPECT_EQ(S_OK, page->Deactivate());
    // Deactivate destroys the page's dialog, so the host has no child left.
    EXPECT_EQ(nullptr, ::GetWindow(parent, GW_CHILD));
    ::DestroyWindow(parent);

    // Once every factory and object is released, DllCanUnloadNow must answer S_OK.
    factory.Reset();
    named.Reset();
    page.Reset();
    EXPECT_EQ(S_OK, canUnloadNow_());
    Microsoft::WRL::ComPtr<IClassFactory> none;
    // The type library GUID names no class, so the server refuses to give a factory for it.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject_(kTestServerLibrary, IID_PPV_ARGS(&none)));
}

TEST_F(ComServerTest, DllInstallRegistersForTheMachineOrForTheUser) {
    // Only the exact word user, in any letter case, selects the user scope. A null line, an empty
    // line and "users" all register for the machine.
    const struct {
        const wchar_t* commandLine;
        const ClassesRoot& written;
        const ClassesRoot& untouched;
    } cases[] = {
        {nullptr, kMachine, kUser},
        {L"", kMachine, kUser},
        {L"users", kMachine, kUser},
        {L"user", kUser, kMachine},
        {L"USER", kUser, kMachine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine ? c.commandLine : L"(null)");
        ASSERT_EQ(S_OK, install_(TRUE, c.commandLine));
        ExpectRegistered(c.written);
        // Checking three key roots in the untouched scope shows the install did not write to both
        // scopes.
        EXPECT_FALSE(Exists(c.untouched, kNamedKey));
        EXPECT_FALSE(Exists(c.untouched, kProgId));
        EXPECT_FALSE(Exists(c.untouched, kLibraryKey));

        ASSERT_EQ(S_OK, install_(FALSE, c.commandLine));
        ExpectNothingLeft(c.written);
    }
}

// A server whose second class cannot be written: a key name longer than the
// registry allows. Registered from this test program, which serves as the
// module.
const CLSID kGoodClass = {0x3F0C1B6E, 0x5C55, 0x4E53, {0x9E, 0x1A, 0x4B, 0x8F, 0x6D, 0x21, 0x70, 0x01}};
// The three GUIDs differ only in their last byte.
const CLSID kBadClass = {0x3F0C1B6E, 0x5C55, 0x4E53, {0x9E, 0x1A, 0x4B, 0x8F, 0x6D, 0x21, 0x70, 0x02}};
const GUID kFailingAppId = {0x3F0C1B6E, 0x5C55, 0x4E53, {0x9E, 0x1A, 0x4B, 0x8F, 0x6D, 0x21, 0x70, 0x03}};
// At 300 characters the ProgID exceeds the registry's 255-character limit for a key name, so
// writing the second class fails.
const std::wstring kTooLongProgId(300, L'P');

HRESULT CreateNothing(IUnknown*, REFIID, void**) {
    return E_NOTIMPL;
}

// The good class comes first, so its entries are already written when the bad class fails. The
// test therefore checks that they are rolled back.
const com::ClassRegistration kFailingClasses[] = {
    {&kGoodClass, L"VelostraTest.Good", L"Good", &CreateNothing},
    {&kBadClass, kTooLongProgId.c_str(), L"Bad", &CreateNothing},
};
const com::ServerRegistration kFailingServer = {
    kFailingClasses, 2, 1, L"Apartment", false, &kFailingAppId, L"Failing", L"FailingServer.dll"};

TEST(ServerRegistrationTest, AFailedRegistrationLeavesNothingBehindInEitherScope) {
    const struct {
        const wchar_t* commandLine;
        const ClassesRoot& classes;
    } cases[] = {{nullptr, kMachine}, {L"user", kUser}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine ? c.commandLine : L"(null)");
        EXPECT_TRUE(FAILED(com::InstallServer(kFailingServer, TRUE, c.commandLine)));
        // The good class's CLSID and both its ProgIDs, the bad class's CLSID and the AppID must
        // all be gone.
        for (const std::wstring& key : {L"CLSID\\" + GuidText(kGoodClass), std::wstring(L"VelostraTest.Good"),
                                        std::wstring(L"VelostraTest.Good.1"), L"CLSID\\" + GuidText(kBadClass),
                                        L"AppID\\" + GuidText(kFailingAppId)}) {
            EXPECT_FALSE(Exists(c.classes, key)) << std::string(key.begin(), key.end());
        }
    }
    // RegisterServer is checked against the machine scope only.
    EXPECT_TRUE(FAILED(com::RegisterServer(kFailingServer)));
    EXPECT_FALSE(Exists(kMachine, L"CLSID\\" + GuidText(kGoodClass)));
}

TEST(ServerRegistrationTest, OnlyTheWholeWordUserAsksForPerUserRegistration) {
    const struct {
        const wchar_t* line;
        bool perUser;
    } cases[] = {{L"user", true}, {L"USER", true}, {L"User", true}, {L"users", false},
                 {L" user", false}, {L"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.perUser, com::IsPerUserCommandLine(c.line)) << (c.line ? c.line : L"(null)");
    }
}

}  // namespace
}  // namespace velostra::test
