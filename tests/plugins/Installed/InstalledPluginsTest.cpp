/*
 * Tests the installed plug-in libraries in two ways: through the host's PluginDatabase and Plugin,
 * which read each plug-in's definition and load it, and directly through PluginLibrary, which
 * loads a plug-in DLL by path and asks its DllGetClassObject for an IPlugin. The fixture opens a
 * single-threaded apartment for each test. Load builds a fresh database over the program's plugins
 * folder, with a scratch private folder, and then initializes the plug-in it creates. The tests
 * cover load status, the initialization rules the small plug-ins share when given fake sites,
 * capture and restore failures reported as error messages, the icon files, and self-registration
 * in the registry.
 */
#include <windows.h>
#include <comdef.h>
#include <powrprof.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePluginSite.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "TestPictures.h"
#include "core/plugin/Plugin.h"
#include "core/plugin/PluginDatabase.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/UniqueHandle.h"

namespace velostra::test {
namespace {

using Microsoft::WRL::ComPtr;
using velostra::core::Plugin;
using velostra::core::PluginDatabase;
using velostra::core::PluginStatus;

// One plug-in: its id names both its folder and its DLL, and its class id is a braced string that
// is parsed for DllGetClassObject and compared as text with the host's GetClassId.
struct Installed {
    const wchar_t* id;
    const wchar_t* classId;
};

const Installed kSound = {L"Tanglemoor.Sound", L"{3E6723D8-DEFF-4E89-B89A-307DD5D6CC74}"};
const Installed kDefaultProgram = {L"Tanglemoor.DefaultProgram", L"{6E103A01-BA3A-4290-AE3A-DCE967763BFC}"};
const Installed kTimezone = {L"Tanglemoor.Timezone", L"{2E606606-2375-467A-AC08-92B5DAAE2358}"};
const Installed kPower = {L"Tanglemoor.Power", L"{7B2F451A-6DC3-4175-A22D-F85E6295ACED}"};
const Installed kDesktopTheme = {L"Tanglemoor.DesktopTheme", L"{B7EF6794-82E8-4C4C-A04B-A51AC5AD03F5}"};
// The four plug-ins whose initialization the shared-base test checks one by one; the sound plug-in
// is loaded only through the host.
const Installed kSmallPlugins[] = {kDefaultProgram, kTimezone, kPower, kDesktopTheme};

// For an id X this gives <program folder>\plugins\X\X.dll; the first test expects the host to
// report exactly this as the module path.
std::wstring LibraryPath(const Installed& plugin) {
    return ProgramDir() + L"\\plugins\\" + plugin.id + L"\\" + plugin.id + L".dll";
}

// Converts the braced text into the CLSID that the library's class factory is asked for.
CLSID ClassId(const Installed& plugin) {
    CLSID id = {};
    CLSIDFromString(plugin.classId, &id);
    return id;
}

// The plug-in's library loaded by path, as hosts load it.
class PluginLibrary {
public:
    // Loads the DLL by its full path with no registration. A failed load is recorded as a test
    // failure but still leaves a usable object with an empty module, so every later Export returns
    // null.
    explicit PluginLibrary(const Installed& plugin)
        : plugin_(plugin), module_(LoadLibraryW(LibraryPath(plugin).c_str())) {
        EXPECT_TRUE(module_) << "cannot load " << LibraryPath(plugin).size();
    }

    // Looks up a named export and casts it to the requested pointer type. It returns null when the
    // library did not load or has no such export, and the registration test relies on this to show
    // that DllInstall is absent.
    template <class Function>
    Function Export(const char* name) const {
        return module_ ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name)))
                       : nullptr;
    }

    // Creates the object the way COM would, but through the exported DllGetClassObject instead of
    // CoCreateInstance. A failure at any step adds a test failure and returns an empty pointer, so
    // callers must ASSERT on it.
    ComPtr<IPlugin> Create() const {
        using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        ComPtr<IClassFactory> factory;
        ComPtr<IPlugin> plugin;
        const auto get = Export<GetClassObject>("DllGetClassObject");
        if (get == nullptr || FAILED(get(ClassId(plugin_), IID_IClassFactory, &factory)) ||
            FAILED(factory->CreateInstance(nullptr, IID_IPlugin, &plugin))) {
            ADD_FAILURE() << "no plug-in object";
        }
        return plugin;
    }

private:
    Installed plugin_;
    UniqueModule module_;
};

// AddRef followed by Release returns the count after the Release, which is the number of
// references others held at that moment.
ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

class InstalledPluginsTest : public ::testing::Test {
protected:
    // The guard keeps the apartment open until the fixture is destroyed, which is after every COM
    // pointer in the test body has been released.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED))); }

    // IsInstalled is only checked with EXPECT, so a missing definition is reported and creation is
    // still tried. The library path is set before Initialize so the plug-in finds the shared
    // library in the program folder.
    std::unique_ptr<Plugin> Load(const Installed& installed) {
        PluginDatabase database(ProgramDir() + L"\\plugins\\", L"", ScratchDir(L"installed-private") + L"\\");
        EXPECT_TRUE(database.IsInstalled(installed.id));
        std::unique_ptr<Plugin> plugin = database.CreatePlugin(installed.id);
        if (plugin) {
            plugin->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
            plugin->Initialize();
        }
        return plugin;
    }

    // Keeps only the texts of PromptError messages, in their original order, so the tests can
    // compare exact lists.
    static std::vector<std::wstring> Errors(const Plugin& plugin) {
        std::vector<std::wstring> texts;
        for (const auto& message : plugin.GetMessages()) {
            if (message.priority == core::PromptError) {
                texts.push_back(message.text);
            }
        }
        return texts;
    }

private:
    ComApartmentGuard com_;
};

// For each of the five plug-ins the host must reach Ready, report the definition's class id text
// unchanged, and load the module from LibraryPath.
TEST_F(InstalledPluginsTest, EachPluginLoadsThroughTheHostFromItsDefinition) {
    for (const Installed& installed : {kSound, kDefaultProgram, kTimezone, kPower, kDesktopTheme}) {
        std::unique_ptr<Plugin> plugin = Load(installed);
        ASSERT_TRUE(plugin) << installed.id;
        EXPECT_EQ(PluginStatus::Ready, plugin->GetStatus()) << installed.id;
        EXPECT_EQ(installed.classId, plugin->GetClassId()) << installed.id;
        EXPECT_EQ(LibraryPath(installed), plugin->GetModulePath()) << installed.id;
    }
}

// What the shared base gives the small plug-ins, seen through each of them.
TEST_F(InstalledPluginsTest, SmallPluginsInitializeOnlyWithAWholeSite) {
    // SCOPED_TRACE tags every failure in this iteration with the plug-in's id.
    for (const Installed& installed : kSmallPlugins) {
        SCOPED_TRACE(installed.id);
        PluginLibrary library(installed);
        ComPtr<IPlugin> plugin = library.Create();
        ASSERT_TRUE(plugin);
        long result = -1;
        // Before any Initialize both configuration calls return E_UNEXPECTED, and a null site
        // returns E_POINTER.
        EXPECT_EQ(E_UNEXPECTED, plugin->GetSystemConfiguration(&result));
        EXPECT_EQ(E_UNEXPECTED, plugin->SetSystemConfiguration(&result));
        EXPECT_EQ(E_POINTER, plugin->Initialize(nullptr));

        FakePluginSite* refusing = nullptr;
        // Make hands back the fake through its first argument, and the test uses that pointer to
        // set the results the site returns.
        ComPtr<IPluginSite> refusingSite = FakePluginSite::Make(refusing);
        refusing->parameterResult = E_ACCESSDENIED;
        // A failure from the site's parameters is passed back unchanged. With parameters allowed,
        // the configuration's failure is passed back instead, and after both failures the plug-in
        // is still uninitialized.
        EXPECT_EQ(E_ACCESSDENIED, plugin->Initialize(refusingSite.Get()));
        refusing->parameterResult = S_OK;
        refusing->configurationResult = RPC_E_DISCONNECTED;
        EXPECT_EQ(RPC_E_DISCONNECTED, plugin->Initialize(refusingSite.Get()));
        EXPECT_EQ(E_UNEXPECTED, plugin->GetSystemConfiguration(&result));

        FakePluginSite* first = nullptr;
        ComPtr<IPluginSite> firstSite = FakePluginSite::Make(first);
        // Baseline counts of the site's two objects before the plug-in touches them, so later
        // counts show what the plug-in holds.
        const ULONG parameterAlone = References(first->parameter.Get());
        const ULONG configurationAlone = References(first->configuration.Get());
        EXPECT_EQ(S_OK, plugin->Initialize(firstSite.Get()));
        // After a successful Initialize the plug-in holds at least one extra reference on the
        // first site's parameter object.
        EXPECT_GT(References(first->parameter.Get()), parameterAlone);
        FakePluginSite* second = nullptr;
        ComPtr<IPluginSite> secondSite = FakePluginSite::Make(second);
        // Initializing again with a second site must release everything taken from the first: both
        // objects drop back to their baselines, and the first site is held only by firstSite
        // (count 1).
        EXPECT_EQ(S_OK, plugin->Initialize(secondSite.Get()));
        EXPECT_EQ(parameterAlone, References(first->parameter.Get()));
        EXPECT_EQ(configurationAlone, References(first->configuration.Get()));
        EXPECT_EQ(1u, References(firstSite.Get()));
        // Once the plug-in is initialized, a null out pointer gives E_POINTER instead of
        // E_UNEXPECTED.
        EXPECT_EQ(E_POINTER, plugin->GetSystemConfiguration(nullptr));
    }
}

// Configuration calls return 1 for success and 0 for failure, and each failure leaves exactly one
// error message, the text the definition gives for it.
TEST_F(InstalledPluginsTest, CaptureAndRestoreThroughTheHost) {
    std::unique_ptr<Plugin> timezone = Load(kTimezone);
    ASSERT_EQ(1, timezone->GetPluginConfiguration());
    // A successful timezone capture yields nine configuration values.
    EXPECT_EQ(9u, timezone->GetConfiguration().size());
    // This platform has no setter: the definition's text, and no crash.
    EXPECT_EQ(0, timezone->SetPluginConfiguration());
    EXPECT_EQ(std::vector<std::wstring>{L"The time zone cannot be set."}, Errors(*timezone));

    std::unique_ptr<Plugin> power = Load(kPower);
    GUID* active = nullptr;
    // Whether the power capture succeeds depends on whether this machine reports an active scheme,
    // so the expected result follows PowerGetActiveScheme. The returned GUID is freed with
    // LocalFree.
    const DWORD readable = PowerGetActiveScheme(nullptr, &active);
    LocalFree(active);
    EXPECT_EQ(readable == ERROR_SUCCESS ? 1 : 0, power->GetPluginConfiguration());
    // Restoring this scheme id fails here, and the expected error text is written as escaped
    // characters.
    power->SetConfigurationValue(L"PowerSchemeId", L"{381b4222-f694-41f0-9685-ff5bb260df2e}");
    EXPECT_EQ(0, power->SetPluginConfiguration());
    EXPECT_EQ(std::vector<std::wstring>{L"\u5FA9\u5143\u5931\u6557"}, Errors(*power));

    std::unique_ptr<Plugin> sound = Load(kSound);
    // "<Profile" is unfinished XML, so the stored sound settings cannot be read back.
    sound->SetConfigurationXml(L"<Profile");
    EXPECT_EQ(0, sound->SetPluginConfiguration());
    EXPECT_EQ(std::vector<std::wstring>{L"The stored sound settings cannot be read."}, Errors(*sound));

    std::unique_ptr<Plugin> theme = Load(kDesktopTheme);
    // The stored path ends in .themepack, so the theme plug-in refuses it as not being a theme
    // file.
    theme->SetConfigurationValue(L"CurrentTheme", L"C:\\themes\\pack.themepack");
    EXPECT_EQ(0, theme->SetPluginConfiguration());
    EXPECT_EQ(std::vector<std::wstring>{L"The stored desktop theme is not a theme file."}, Errors(*theme));

    std::unique_ptr<Plugin> programs = Load(kDefaultProgram);
    EXPECT_EQ(1, programs->GetPluginConfiguration());
}

// The ten plug-ins that the icon test expects to find defined in the plugins folder.
const wchar_t* const kShippedPlugins[] = {
    L"Tanglemoor.Mozilla", L"Tanglemoor.RemoteAssistance", L"Tanglemoor.IniFile", L"Tanglemoor.Registry",
    L"Tanglemoor.Sound",   L"Tanglemoor.DefaultProgram",   L"Tanglemoor.FirewallAdv", L"Tanglemoor.Timezone",
    L"Tanglemoor.Power",   L"Tanglemoor.DesktopTheme"};

// The icons as the wizard's item list, its plug-in page and the restore
// report take them from the host: every shipped plug-in's own (also in the
// 32-bit tree's plug-in folder), and the plugins folder's shared one for a
// plug-in installed without an icon. Each is drawn at 32 x 32.
TEST_F(InstalledPluginsTest, EveryPluginFolderHoldsItsOwnIconAndThePluginsFolderASharedOne) {
    // This database is only asked for icon paths; no plug-in here is initialized.
    PluginDatabase database(ProgramDir() + L"\\plugins\\", L"", ScratchDir(L"installed-icons") + L"\\");
    const std::wstring shared = ProgramDir() + L"\\plugins\\plugin.png";
    std::vector<std::wstring> own;
    for (const wchar_t* id : kShippedPlugins) {
        std::unique_ptr<Plugin> plugin = database.CreatePlugin(id);
        ASSERT_TRUE(plugin) << id;
        EXPECT_EQ(ProgramDir() + L"\\plugins\\" + id + L"\\plugin.png", plugin->GetIconPath()) << id;
        own.push_back(plugin->GetIconPath());
    }
    std::vector<std::wstring> icons = own;
    icons.push_back(shared);
    // The ini-file plug-in's icon in the 32-bit tree is checked as well; that tree's folder comes
    // from VELOSTRA_X86_PROGRAM_DIR.
    icons.push_back(std::wstring(VELOSTRA_X86_PROGRAM_DIR) + L"\\plugins\\Tanglemoor.IniFile\\plugin.png");
    for (const std::wstring& path : icons) {
        const DecodedPicture picture = DecodePictureFile(path);
        EXPECT_TRUE(picture.loaded) << path;
        EXPECT_EQ(32u, picture.width) << path;
        EXPECT_EQ(32u, picture.height) << path;
    }

    // Each tells its plug-in apart, and none is the shared picture.
    own.push_back(shared);
    // Pairwise byte comparison of the ten own icons plus the shared one: 11 files, which makes 55
    // pairs.
    for (size_t i = 0; i < own.size(); ++i) {
        for (size_t j = i + 1; j < own.size(); ++j) {
            EXPECT_NE(ReadBytes(own[i]), ReadBytes(own[j])) << own[i] << L" and " << own[j];
        }
    }
}

// Reads a REG_SZ value, or the default value when name is null, into a 512-character buffer. It
// returns nullopt when the value is missing, has another type or does not fit, so a comparison
// with a string then fails.
std::optional<std::wstring> Value(HKEY root, const std::wstring& path, const wchar_t* name = nullptr) {
    wchar_t data[512] = {};
    DWORD size = sizeof(data);
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

// Opens the key for reading only to test whether it exists; UniqueRegKey closes it again.
bool KeyExists(HKEY root, const std::wstring& path) {
    UniqueRegKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

using ServerCall = HRESULT(STDAPICALLTYPE*)();
using InstallCall = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);

// DllRegisterServer must write the class name, the Apartment threading model, the versioned and
// version-independent ProgIDs, the type library, the ProgID's CLSID and an AppID key.
// DllUnregisterServer must remove the class and ProgID keys. These calls write to
// HKEY_CLASSES_ROOT.
TEST_F(InstalledPluginsTest, RegistrationWithAProgId) {
    PluginLibrary library(kTimezone);
    const std::wstring clsid = std::wstring(L"CLSID\\") + kTimezone.classId;
    ASSERT_EQ(S_OK, library.Export<ServerCall>("DllRegisterServer")());
    EXPECT_EQ(L"PluginImpl Class", Value(HKEY_CLASSES_ROOT, clsid));
    EXPECT_EQ(L"Apartment", Value(HKEY_CLASSES_ROOT, clsid + L"\\InprocServer32", L"ThreadingModel"));
    EXPECT_EQ(L"TanglemoorTimezone.PluginImpl.1", Value(HKEY_CLASSES_ROOT, clsid + L"\\ProgID"));
    EXPECT_EQ(L"TanglemoorTimezone.PluginImpl", Value(HKEY_CLASSES_ROOT, clsid + L"\\VersionIndependentProgID"));
    EXPECT_EQ(L"{25C36DB6-B3FC-420E-B21F-1698F9DF86DF}", Value(HKEY_CLASSES_ROOT, clsid + L"\\TypeLib"));
    EXPECT_EQ(kTimezone.classId, Value(HKEY_CLASSES_ROOT, L"TanglemoorTimezone.PluginImpl\\CLSID"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"AppID\\{51159C24-FB5B-47C0-A37B-00BC812E2A82}"));
    EXPECT_EQ(nullptr, library.Export<InstallCall>("DllInstall"));

    ASSERT_EQ(S_OK, library.Export<ServerCall>("DllUnregisterServer")());
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, clsid));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"TanglemoorTimezone.PluginImpl"));
}

// This plug-in registers a Version key but no ProgID or Programmable key. The default-program
// plug-in also exports DllInstall, which registers per user.
TEST_F(InstalledPluginsTest, RegistrationWithoutAProgIdAndPerUserInstall) {
    PluginLibrary library(kDesktopTheme);
    const std::wstring clsid = std::wstring(L"CLSID\\") + kDesktopTheme.classId;
    ASSERT_EQ(S_OK, library.Export<ServerCall>("DllRegisterServer")());
    EXPECT_EQ(L"PluginImpl Class", Value(HKEY_CLASSES_ROOT, clsid));
    EXPECT_EQ(L"Apartment", Value(HKEY_CLASSES_ROOT, clsid + L"\\InprocServer32", L"ThreadingModel"));
    EXPECT_EQ(L"1.0", Value(HKEY_CLASSES_ROOT, clsid + L"\\Version"));
    EXPECT_EQ(L"{B5F49660-05C7-4E7E-B747-96F766510F86}", Value(HKEY_CLASSES_ROOT, clsid + L"\\TypeLib"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, clsid + L"\\ProgID"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, clsid + L"\\Programmable"));
    ASSERT_EQ(S_OK, library.Export<ServerCall>("DllUnregisterServer")());
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, clsid));

    PluginLibrary programs(kDefaultProgram);
    const auto install = programs.Export<InstallCall>("DllInstall");
    ASSERT_NE(nullptr, install);
    const std::wstring userClsid = std::wstring(L"Software\\Classes\\CLSID\\") + kDefaultProgram.classId;
    // Installing with "USER" writes only under HKEY_CURRENT_USER\Software\Classes, as the absent
    // machine-wide key shows.
    ASSERT_EQ(S_OK, install(TRUE, L"USER"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, userClsid + L"\\InprocServer32"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userClsid + L"\\ProgID"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\CLSID\\") + kDefaultProgram.classId));
    // The command-line text is matched regardless of case: "user" uninstalls from the same
    // per-user place.
    ASSERT_EQ(S_OK, install(FALSE, L"user"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userClsid));
}

}  // namespace
}  // namespace velostra::test
