/*
 * Runs regsvr32 silently against the DLL under test and reads HKEY_CLASSES_ROOT to check what
 * registration writes: the CLSID, versioned ProgID and version-independent ProgID keys for each
 * coclass, the AppID, the type library and the interface proxy entries. It then checks that
 * unregistration removes them again. Small helpers turn GUIDs into registry text, read string
 * values and test whether keys exist, returning nullopt or false instead of failing. The fixture's
 * TearDown always unregisters, so a test that stops partway leaves no registration behind. The
 * test also checks that an interface key owned by the system keeps its value across the whole
 * round trip.
 */
#include "VelostraLibFixture.h"

#include <optional>

#include "foundation/UniqueHandle.h"

// regsvr32 registers and unregisters the library in the test prefix. Hosts
// never need this; other COM clients (scripts, CoCreateInstance) do.

namespace {

// Produces the braced text form that registry keys use; 40 wide characters hold the 38-character
// form plus its terminator.
std::wstring GuidText(const GUID& id) {
    wchar_t text[40] = {};
    ::StringFromGUID2(id, text, 40);
    return text;
}

// A string value under HKEY_CLASSES_ROOT; nullopt when the key or value is missing.
std::optional<std::wstring> ClassesValue(const std::wstring& path, const wchar_t* name = nullptr) {
    // Size is given in bytes, as RegGetValueW expects. A value longer than 1024 characters, a
    // non-REG_SZ value or a missing key all make the call fail and yield nullopt. A null name
    // reads the key's default value.
    wchar_t data[1024] = {};
    DWORD size = sizeof(data);
    if (::RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

bool ClassesKeyExists(const std::wstring& path) {
    velostra::UniqueRegKey key;
    // The key is opened only to learn whether it exists and can be read; no value is read from it.
    return ::RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

DWORD RunRegsvr32(const std::wstring& arguments) {
    // /s keeps regsvr32 from showing message boxes, which would otherwise block the test. Callers
    // pass the quoted DLL path, prefixed by /u to unregister.
    std::wstring commandLine = L"regsvr32.exe /s " + arguments;
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    // The command line is passed as a writable buffer because CreateProcessW may modify it in
    // place.
    if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start regsvr32, error " << ::GetLastError();
        // A DWORD of -1 is never regsvr32's success code 0, so callers asserting 0 fail.
        return static_cast<DWORD>(-1);
    }
    // Wraps both handles that CreateProcessW returned, since the caller must close them.
    velostra::UniqueKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // The exit code is read only after the wait, because a process that is still running reports
    // STILL_ACTIVE instead.
    DWORD exitCode = static_cast<DWORD>(-1);
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    return exitCode;
}

// Expected registry names for one coclass. The versioned ProgID is progId plus ".1", and
// description is written as the default value of the class and ProgID keys.
struct ClassKeys {
    CLSID id;
    std::wstring progId, description;
};

const std::vector<ClassKeys> kClasses = {
    {CLSID_Dictionary, L"VelostraLib.Dictionary", L"Dictionary Class"},
    {CLSID_PluginPages, L"VelostraLib.PluginPages", L"PluginPages Class"},
    {CLSID_PluginSite, L"VelostraLib.PluginSite", L"PluginSite Class"},
    {CLSID_DictionaryEntry, L"VelostraLib.DictionaryEntry", L"DictionaryEntry Class"},
};

const std::wstring kAppId = L"{DB06F081-4A9E-4ABA-812D-44C82F3E8F9D}";
// Expected ProxyStubClsid32 value for every dual interface the library registers.
const std::wstring kAutomationMarshaler = L"{00020424-0000-0000-C000-000000000046}";

class RegistrationTest : public VelostraLibTest {
protected:
    void TearDown() override {
        // Leave the shared prefix as it was, whatever failed.
        RunRegsvr32(L"/u \"" + DllPath() + L"\"");
        VelostraLibTest::TearDown();
    }
};

}  // namespace

TEST_F(RegistrationTest, Regsvr32WritesAndRemovesTheClassesAndTheTypeLibrary) {
    // The library describes the system's property page interfaces; their
    // own registration must outlive ours.
    const std::wstring systemPageProxy = L"Interface\\{B196B28D-BAB4-101A-B69C-00AA00341D07}\\ProxyStubClsid32";
    // Captured before registering and possibly nullopt, so the final check requires only that the
    // value is unchanged, not that it exists.
    const std::optional<std::wstring> systemProxyBefore = ClassesValue(systemPageProxy);

    // Quoting keeps a path containing spaces as a single regsvr32 argument.
    const std::wstring quoted = L"\"" + DllPath() + L"\"";
    ASSERT_EQ(0u, RunRegsvr32(quoted));

    for (const ClassKeys& c : kClasses) {
        SCOPED_TRACE(std::string(c.progId.begin(), c.progId.end()));
        const std::wstring classKey = L"CLSID\\" + GuidText(c.id);
        EXPECT_EQ(c.description, ClassesValue(classKey));
        std::optional<std::wstring> server = ClassesValue(classKey + L"\\InprocServer32");
        ASSERT_TRUE(server);
        // Paths compare without regard to case, so a registered path that differs from DllPath
        // only in case still matches.
        EXPECT_EQ(0, ::lstrcmpiW(DllPath().c_str(), server->c_str())) << std::string(server->begin(), server->end());
        EXPECT_EQ(L"Apartment", ClassesValue(classKey + L"\\InprocServer32", L"ThreadingModel"));
        // For example, CLSID_Dictionary's ProgID key holds VelostraLib.Dictionary.1, while
        // VersionIndependentProgID holds VelostraLib.Dictionary.
        EXPECT_EQ(c.progId + L".1", ClassesValue(classKey + L"\\ProgID"));
        EXPECT_EQ(c.progId, ClassesValue(classKey + L"\\VersionIndependentProgID"));
        EXPECT_TRUE(ClassesKeyExists(classKey + L"\\Programmable"));
        EXPECT_EQ(GuidText(LIBID_VelostraLib), ClassesValue(classKey + L"\\TypeLib"));
        // Both ProgIDs exist at the root and map back to the CLSID; the bare one also names the
        // versioned one through CurVer.
        EXPECT_EQ(c.description, ClassesValue(c.progId + L".1"));
        EXPECT_EQ(GuidText(c.id), ClassesValue(c.progId + L".1\\CLSID"));
        EXPECT_EQ(c.description, ClassesValue(c.progId));
        EXPECT_EQ(GuidText(c.id), ClassesValue(c.progId + L"\\CLSID"));
        EXPECT_EQ(c.progId + L".1", ClassesValue(c.progId + L"\\CurVer"));
    }
    EXPECT_EQ(L"VelostraLib", ClassesValue(L"AppID\\" + kAppId));
    EXPECT_EQ(kAppId, ClassesValue(L"AppID\\VelostraLib.DLL", L"AppID"));
    const std::wstring libraryKey = L"TypeLib\\" + GuidText(LIBID_VelostraLib);
    EXPECT_EQ(L"Velostra 1.0 Type Library", ClassesValue(libraryKey + L"\\1.0"));
    // The platform subkey follows this test binary's pointer size (win64 for 8-byte pointers,
    // win32 otherwise), matching the DLL it loads in-process.
    EXPECT_TRUE(ClassesKeyExists(libraryKey + (sizeof(void*) == 8 ? L"\\1.0\\0\\win64" : L"\\1.0\\0\\win32")));
    for (const IID& dual : {IID_IDictionaryEntry, IID_IDictionary, IID_IPluginPages, IID_IPluginSite}) {
        EXPECT_EQ(kAutomationMarshaler, ClassesValue(L"Interface\\" + GuidText(dual) + L"\\ProxyStubClsid32"));
    }

    // Registered, the classes are reachable the ordinary COM way.
    CLSID byProgId = {};
    // CLSIDFromProgID resolves through the registry, so it can succeed only after registration.
    ASSERT_EQ(S_OK, ::CLSIDFromProgID(L"VelostraLib.PluginSite", &byProgId));
    EXPECT_TRUE(::IsEqualCLSID(CLSID_PluginSite, byProgId));
    {
        // The scope releases the dictionary before CoFreeUnusedLibrariesEx, so the DLL that
        // CoCreateInstance loaded holds no live object when unregistration starts.
        ComPtr<IDictionary> dictionary;
        ASSERT_EQ(S_OK, ::CoCreateInstance(CLSID_Dictionary, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dictionary)));
        Put(dictionary.Get(), L"k", L"v");
        EXPECT_EQ(L"v", Get(dictionary.Get(), L"k"));
    }
    ::CoFreeUnusedLibrariesEx(0, 0);

    // The removal checks cover all three keys of each coclass, the AppID entries, the type library
    // version key and IPluginSite's interface key.
    ASSERT_EQ(0u, RunRegsvr32(L"/u " + quoted));
    for (const ClassKeys& c : kClasses) {
        EXPECT_FALSE(ClassesKeyExists(L"CLSID\\" + GuidText(c.id)));
        EXPECT_FALSE(ClassesKeyExists(c.progId + L".1"));
        EXPECT_FALSE(ClassesKeyExists(c.progId));
    }
    EXPECT_FALSE(ClassesKeyExists(L"AppID\\" + kAppId));
    EXPECT_FALSE(ClassesKeyExists(L"AppID\\VelostraLib.DLL"));
    EXPECT_FALSE(ClassesKeyExists(libraryKey + L"\\1.0"));
    EXPECT_FALSE(ClassesKeyExists(L"Interface\\" + GuidText(IID_IPluginSite)));
    // Unregistering must leave the system property page interface's proxy entry as it found it.
    EXPECT_EQ(systemProxyBefore, ClassesValue(systemPageProxy));

    // Unregistering what is not registered is no error.
    EXPECT_EQ(0u, RunRegsvr32(L"/u " + quoted));
}
