/*
 * Tests the Tanglemoor.Mozilla plug-in through the core Plugin class. Its property page takes a
 * profile folder, GetPluginConfiguration captures the preferences named by the Target parameter
 * into a value map, and SetPluginConfiguration writes them back to the profile. MakePlugin builds
 * and initializes a plug-in from parameters that include message templates, and Apply drives the
 * page as the wizard would while recording the messages it raises. The last test loads the
 * installed definition and checks COM class info and registration. Each test runs in a
 * single-threaded COM apartment with a scratch profile folder whose name ends in "100%%".
 */
#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginPageHost.h"
#include "Screenshot.h"
#include "TestPaths.h"
#include "core/plugin/Plugin.h"
#include "core/plugin/PluginDatabase.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/UniqueHandle.h"
#include "TestFiles.h"

using velostra::core::Plugin;
using velostra::core::PluginDatabase;
using velostra::core::PluginMessage;
using velostra::core::PluginStatus;
using velostra::core::PluginType;

namespace velostra::test {
namespace {

// kClsid is the same GUID as kClassId, in structure form for the COM calls.
constexpr wchar_t kClassId[] = L"{7DB2257E-2315-4FA3-88E9-61243F2A9F69}";
const CLSID kClsid = {0x7DB2257E, 0x2315, 0x4FA3, {0x88, 0xE9, 0x61, 0x24, 0x3F, 0x2A, 0x9F, 0x69}};
constexpr int kProfileEdit = 201;
constexpr int kBrowseButton = 202;
constexpr int kPromptStatic = 203;
constexpr char kBom[] = "\xEF\xBB\xBF";

// Plug-in files are expected under the program folder's plugins\Tanglemoor.Mozilla folder; the
// result ends with a backslash.
std::wstring PluginFolder() {
    return ProgramDir() + L"\\plugins\\Tanglemoor.Mozilla\\";
}

// The running test binary's file name gives an executable that is certain to be running.
std::wstring OwnImageName() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::wcsrchr(self, L'\\') + 1;
}

// Builds "ProfilesPath." followed by the major version that GetVersionExW reports, so a reported 6
// gives ProfilesPath.6.
std::wstring ProfilesPathKey() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version);
    return L"ProfilesPath." + std::to_wstring(version.dwMajorVersion);
}


class MozillaPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder name that reads differently as a message template.
        folder_ = ScratchDir(L"mozilla-plugin-" + std::wstring(info->name(), info->name() + std::strlen(info->name()))) +
                  L"\\100%%";
        // CreateDirectoryW fails when the folder already exists, which stops the test here.
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    }

    std::wstring Prefs() const { return folder_ + L"\\prefs.js"; }
    std::wstring User() const { return folder_ + L"\\user.js"; }

    // Entries in extra override or add to the defaults. The default Target list has padding
    // spaces, an empty entry and a name absent from the test prefs.js. Every plug-in made here
    // must be Ready with exactly one page.
    std::unique_ptr<Plugin> MakePlugin(const Plugin::ValueMap& extra = {}) {
        Plugin::ValueMap parameters = {
            {L"ExeFileName", L"velostra-no-browser.exe"},
            {L"Target", L" network.proxy.* , browser.startup.homepage,,missing.pref"},
            {L"InputPrompt", L"Pick the profile folder"},
            {L"NotFoundFile", L"no prefs: %s"},
            {L"CannotReadFile", L"cannot read: %s"},
            {L"CannotWriteFile", L"cannot write: %s"},
            {L"ProcessRunning", L"running: %s"},
            {L"NotFoundDirectory", L"no folder: %s"},
        };
        for (const auto& pair : extra) {
            parameters[pair.first] = pair.second;
        }
        auto plugin = std::make_unique<Plugin>(L"Tanglemoor.Mozilla", PluginType::Normal, kClassId,
                                               PluginFolder() + L"Tanglemoor.Mozilla.dll", L"Firefox", L"", L"", L"",
                                               false, parameters, L"", ScratchDir(L"mozilla-private") + L"\\");
        plugin->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
        plugin->Initialize();
        EXPECT_EQ(PluginStatus::Ready, plugin->GetStatus());
        EXPECT_EQ(1u, plugin->GetPages().size());
        return plugin;
    }

    // The page applied with text in its edit box, as the wizard's Next does.
    HRESULT Apply(Plugin& plugin, const std::wstring& text, Messages& prompts) {
        PluginPageHost host;
        IPropertyPage* page = plugin.GetPages().at(0).Get();
        // The page is shown in a host window, and its edit box is then filled as a user would type
        // it.
        const HWND window = host.Open(page);
        EXPECT_NE(nullptr, window);
        SetDlgItemTextW(window, kProfileEdit, text.c_str());
        MessageRecorder recorder;
        // The recorder is attached only around Apply, so prompts holds just the messages that
        // Apply raised.
        const unsigned long cookie = plugin.AddObserver(&recorder);
        const HRESULT hr = page->Apply();
        plugin.RemoveObserver(cookie);
        prompts = MessagesOf(recorder.messages);
        // The page is deactivated before the host it was opened in is destroyed.
        page->Deactivate();
        return hr;
    }

    std::wstring folder_;

private:
    ComApartmentGuard com_;
};

// Capture stores *ProfilePath as the chosen folder. A pattern gets a '-' entry plus a '+' entry
// with the stored value of each match. An exact name gets '+' when present, as homepage does, or
// '-' when absent, as missing.pref does.
TEST_F(MozillaPluginTest, CapturedPreferencesAreRestoredThroughTheHost) {
    WriteBytes(Prefs(),
               "// Mozilla User Preferences\n"
               "user_pref(\"browser.startup.homepage\", \"https://example.org/\");\n"
               "user_pref(\"network.proxy.http\", \"proxy.example\");\n"
               "user_pref(\"network.proxy.type\", 1);\n"
               "user_pref(\"other\", true);\n");
    auto plugin = MakePlugin();
    Messages prompts;
    ASSERT_EQ(S_OK, Apply(*plugin, Prefs(), prompts));

    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    EXPECT_EQ((Plugin::ValueMap{{L"*ProfilePath", folder_},
                                {L"-network.proxy.*", L""},
                                {L"+network.proxy.http", L"\"proxy.example\""},
                                {L"+network.proxy.type", L"1"},
                                {L"+browser.startup.homepage", L"\"https://example.org/\""},
                                {L"-missing.pref", L""}}),
              plugin->GetConfiguration());

    WriteBytes(Prefs(),
               "user_pref(\"browser.startup.homepage\", \"about:blank\");\n"
               "user_pref(\"network.proxy.http\", \"other.example\");\n"
               "user_pref(\"network.proxy.socks\", \"socks.example\");\n"
               "user_pref(\"missing.pref\", 3);\n"
               "user_pref(\"other\", false);\n");
    WriteBytes(User(), "user_pref(\"network.proxy.type\", 0);\nuser_pref(\"keep.me\", 1);\nuser_pref(\"network.proxy.forced\", 2);\n");
    // The restore removes network.proxy.* matches and missing.pref from both files, replaces
    // network.proxy.type in place in user.js, and appends the other captured values there.
    // Homepage stays in prefs.js since it has no '-' entry, and other and keep.me are untouched.
    ASSERT_EQ(1, plugin->SetPluginConfiguration());

    EXPECT_EQ(std::string(kBom) +
                  "user_pref(\"browser.startup.homepage\", \"about:blank\");\r\n"
                  "user_pref(\"other\", false);\r\n",
              ReadBytes(Prefs()));
    EXPECT_EQ(std::string(kBom) +
                  "user_pref(\"network.proxy.type\", 1);\r\n"
                  "user_pref(\"keep.me\", 1);\r\n"
                  "user_pref(\"browser.startup.homepage\", \"https://example.org/\");\r\n"
                  "user_pref(\"network.proxy.http\", \"proxy.example\");\r\n",
              ReadBytes(User()));
    // Each restored name=value is reported as a level-0 message, in name order.
    EXPECT_EQ((Messages{{0, L"browser.startup.homepage=\"https://example.org/\""},
                        {0, L"network.proxy.http=\"proxy.example\""},
                        {0, L"network.proxy.type=1"}}),
              MessagesOf(plugin->GetMessages()));
}

// Each case must make the restore return 0 with a level-2 message built from the matching
// template, leave prefs.js as written, and not create user.js. The expected texts contain the
// "100%%" folder verbatim, so the path argument is inserted as plain text.
TEST_F(MozillaPluginTest, ARestoreThatCannotRunWritesNothingAndSaysWhy) {
    const std::string prefs = "user_pref(\"network.proxy.type\", 1);\n";
    const struct {
        const char* name;
        std::wstring executable;
        std::wstring profile;
        bool readOnly;
        std::wstring error;
    } cases[] = {
        {"browser running", OwnImageName(), folder_, false, L"running: " + OwnImageName()},
        {"no profile chosen", L"velostra-no-browser.exe", L"", false, L"no prefs: prefs.js"},
        {"profile gone", L"velostra-no-browser.exe", folder_ + L"\\gone", false,
         L"no prefs: " + folder_ + L"\\gone\\prefs.js"},
        {"read-only prefs.js", L"velostra-no-browser.exe", folder_, true, L"cannot write: " + Prefs()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFileAttributesW(Prefs().c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(Prefs(), prefs);
        DeleteFileW(User().c_str());
        SetFileAttributesW(Prefs().c_str(), c.readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
        // Each case builds a fresh plug-in with its own executable and restores a configuration
        // set by hand, without a capture.
        auto plugin = MakePlugin({{L"ExeFileName", c.executable}});
        plugin->SetConfigurationValue(L"*ProfilePath", c.profile);
        plugin->SetConfigurationValue(L"-network.proxy.*", L"");
        plugin->SetConfigurationValue(L"+network.proxy.type", L"5");

        EXPECT_EQ(0, plugin->SetPluginConfiguration());
        ASSERT_FALSE(plugin->GetMessages().empty());
        EXPECT_EQ((std::pair<int, std::wstring>{2, c.error}), MessagesOf(plugin->GetMessages()).back());
        EXPECT_EQ(prefs, ReadBytes(Prefs()));
        // INVALID_FILE_ATTRIBUTES shows that user.js was never created.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(User().c_str()));
    }
    SetFileAttributesW(Prefs().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Empty text returns S_FALSE with no message. A missing folder returns S_FALSE with a level-2
// no-folder message. The prefs.js path and the folder itself both succeed, and the folder is what
// gets stored.
TEST_F(MozillaPluginTest, ThePageTakesAnExistingFolderOrItsPrefsJsAndShowsTheFolderToReplace) {
    WriteBytes(Prefs(), "user_pref(\"network.proxy.type\", 1);\n");
    auto plugin = MakePlugin();
    const struct {
        std::wstring entered;
        HRESULT applied;
        Messages prompts;
    } cases[] = {
        {L"", S_FALSE, {}},
        {folder_ + L"\\missing", S_FALSE, {{2, L"no folder: " + folder_ + L"\\missing"}}},
        {Prefs(), S_OK, {}},
        {folder_, S_OK, {}},
    };
    for (const auto& c : cases) {
        Messages prompts;
        EXPECT_EQ(c.applied, Apply(*plugin, c.entered, prompts)) << c.entered;
        EXPECT_EQ(c.prompts, prompts) << c.entered;
    }
    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    EXPECT_EQ(folder_, plugin->GetConfiguration().at(L"*ProfilePath"));

    // A new plug-in that replaces a configuration shows the folder stored in
    // it, with the definition's prompt above it.
    auto replacing = MakePlugin();
    replacing->SetPreviousConfiguration(plugin.get());
    PluginPageHost host;
    const HWND window = host.Open(replacing->GetPages().at(0).Get());
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(folder_, ItemText(window, kProfileEdit));
    EXPECT_EQ(L"Pick the profile folder", ItemText(window, kPromptStatic));
    SaveScreenshot(host.GetWindow(), L"mozilla-profile-page.png");
    replacing->GetPages().at(0)->Deactivate();
}

// The first tab stop after the host's button is the profile edit box. Browse opens its dialog in
// the profile listed in profiles.ini, whose relative Profiles/abcd.default path is resolved
// against that file's folder and given with backslashes.
TEST_F(MozillaPluginTest, TabMovesIntoThePageAndBrowseStartsInTheBrowsersFirstProfile) {
    const std::wstring profile = folder_ + L"\\Profiles\\abcd.default";
    CreateDirectoryW((folder_ + L"\\Profiles").c_str(), nullptr);
    CreateDirectoryW(profile.c_str(), nullptr);
    WriteBytes(profile + L"\\prefs.js", "");
    WriteBytes(folder_ + L"\\profiles.ini",
               "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\nIsRelative=1\r\n"
               "Path=Profiles/abcd.default\r\nDefault=1\r\n");
    // The profiles.ini path is passed under the version-dependent key from ProfilesPathKey.
    auto plugin = MakePlugin({{ProfilesPathKey(), folder_ + L"\\profiles.ini"}});
    PluginPageHost host;
    const HWND window = host.Open(plugin->GetPages().at(0).Get());
    ASSERT_NE(nullptr, window);

    EXPECT_EQ(GetDlgItem(window, kProfileEdit), host.TabFromButton());

    // The canceller closes the dialog that the click opens, so SendMessageW can return. Finish
    // reports whether a dialog appeared, and GetFolder the folder it started in.
    FileDialogCanceller canceller(GetCurrentThreadId(), host.GetWindow());
    SendMessageW(GetDlgItem(window, kBrowseButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(canceller.Finish()) << "no open-file dialog appeared";
    EXPECT_EQ(profile, canceller.GetFolder());
    EXPECT_EQ(L"", ItemText(window, kProfileEdit)) << "a cancelled dialog changes nothing";
    plugin->GetPages().at(0)->Deactivate();
}

// PluginDatabase loads the installed definition. A message template passes the check when its last
// '%' begins its first "%s", or when it holds neither.
TEST_F(MozillaPluginTest, TheInstalledDefinitionLoadsAndRegistrationNamesTheClass) {
    PluginDatabase database(ProgramDir() + L"\\plugins\\", L"", L"C:\\cfg\\");
    auto installed = database.CreatePlugin(L"Tanglemoor.Mozilla");
    EXPECT_EQ(kClassId, installed->GetClassId());
    const Plugin::ValueMap parameters = installed->GetParameters();
    for (const wchar_t* key :
         {L"NotFoundFile", L"CannotReadFile", L"CannotWriteFile", L"ProcessRunning", L"NotFoundDirectory"}) {
        ASSERT_EQ(1u, parameters.count(key)) << key;
        EXPECT_EQ(parameters.at(key).find(L"%s"), parameters.at(key).rfind(L"%")) << key;
    }
    installed->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
    installed->Initialize();
    EXPECT_EQ(PluginStatus::Ready, installed->GetStatus());

    // The object created from the module must provide class info whose type's GUID is kClsid.
    Microsoft::WRL::ComPtr<IProvideClassInfo> info;
    ASSERT_EQ(S_OK, Plugin::CreateObject(installed->GetModulePath(), kClsid, IID_IPlugin).As(&info));
    Microsoft::WRL::ComPtr<ITypeInfo> type;
    ASSERT_EQ(S_OK, info->GetClassInfo(&type));
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, type->GetTypeAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(kClsid, attributes->guid));
    type->ReleaseTypeAttr(attributes);

    // Registering must map the ProgID TanglemoorMozilla.PluginImpl to kClsid, and unregistering
    // must remove that mapping.
    ASSERT_EQ(S_OK, CallServerEntry(installed->GetModulePath(), "DllRegisterServer"));
    CLSID byProgId = {};
    EXPECT_EQ(S_OK, CLSIDFromProgID(L"TanglemoorMozilla.PluginImpl", &byProgId));
    EXPECT_TRUE(IsEqualGUID(kClsid, byProgId));
    EXPECT_EQ(S_OK, CallServerEntry(installed->GetModulePath(), "DllUnregisterServer"));
    EXPECT_NE(S_OK, CLSIDFromProgID(L"TanglemoorMozilla.PluginImpl", &byProgId));
}

}  // namespace
}  // namespace velostra::test
