#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <stdexcept>

#include "TestPaths.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"

using namespace velostra;

namespace {

// Places the "program" in a scratch folder of its own, so that its settings
// file is ours and the real program folder is never touched.
class VelostraProfileTest : public ::testing::Test {
protected:
    // Tests VelostraProfile's derived paths and settings by giving it a program file name inside a
    // scratch folder, so every lookup beside the program, the Velostra.ini settings file included,
    // stays in that folder. SetIni writes keys of the Velostra section straight into that file,
    // and each following query is expected to reflect the file's current content. TearDown passes
    // an empty name, which makes the profile use the real module file name again.
    void SetUp() override {
        folder_ = test::ScratchDir(L"fnd-profile");
        VelostraProfile::SetProgramFileName(folder_ + L"\\VelostraWizard.exe");
    }
    void TearDown() override { VelostraProfile::SetProgramFileName(std::wstring()); }

    void SetIni(const wchar_t* key, const wchar_t* value) {
        // WritePrivateProfileStringW creates the file when needed and replaces any earlier value
        // of the key.
        ASSERT_TRUE(::WritePrivateProfileStringW(L"Velostra", key, value, (folder_ + L"\\Velostra.ini").c_str()));
    }

    static std::wstring AppData() {
        wchar_t buffer[MAX_PATH] = {};
        // FALSE asks the shell not to create the folder when it is missing.
        EXPECT_TRUE(::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, FALSE));
        return buffer;
    }

    std::wstring folder_;
};

}  // namespace

TEST_F(VelostraProfileTest, DefaultsWithoutSettingsFile) {
    std::wstring appData = AppData();
    ASSERT_FALSE(appData.empty());
    // The shell folder may or may not end with a backslash, so the expected path adds one only
    // when missing.
    if (appData.back() != L'\\') {
        appData += L'\\';
    }
    // With no ConfigRoot setting, the root is a fixed subfolder of the application data folder,
    // and the name is appended to it.
    EXPECT_EQ(VelostraProfile::GetConfigRootPath(L"x"), appData + L"Tanglemoor\\Velostra4\\x");
    EXPECT_EQ(VelostraProfile::GetLocale(), L"");
    // Without a Version setting, a placeholder of X's is returned.
    EXPECT_EQ(VelostraProfile::GetVersion(), L"X.X.X.X");
    EXPECT_FALSE(VelostraProfile::IsStatsEnabled());
    // An empty locale leaves nothing after the underscore.
    EXPECT_EQ(VelostraProfile::GetResourceDllName(), L"VelostraWizard_.dll");
}

TEST_F(VelostraProfileTest, PathsBesideTheProgram) {
    EXPECT_EQ(VelostraProfile::GetModulePath(L"a.txt"), folder_ + L"\\a.txt");
    // Index 0 gives Velostra.exe in the program folder; index 1 gives the folder itself with a
    // trailing backslash.
    EXPECT_EQ(VelostraProfile::GetProgramPath(0), folder_ + L"\\Velostra.exe");
    EXPECT_EQ(VelostraProfile::GetProgramPath(1), folder_ + L"\\");
    EXPECT_EQ(VelostraProfile::GetHelpFilePath(), folder_ + L"\\Help\\help.htm");
    EXPECT_EQ(VelostraProfile::GetPluginFolderPath(), folder_ + L"\\plugins\\");

    SetIni(L"ConfigRoot", L"D:\\Cfg\\");
    EXPECT_EQ(VelostraProfile::GetConfigFilePath(L"Home"), L"D:\\Cfg\\Home\\config.xml");
    // The error log sits directly in the configuration root.
    EXPECT_EQ(VelostraProfile::GetErrorLogPath(), L"D:\\Cfg\\error.txt");

    // An empty name falls back to the running module's real file name.
    VelostraProfile::SetProgramFileName(std::wstring());
    wchar_t real[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, real, MAX_PATH);
    EXPECT_EQ(VelostraProfile::GetProgramFileName(), real);
}

TEST_F(VelostraProfileTest, ConfigRootExpandsEnvironmentVariables) {
    wchar_t profile[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 0u);
    SetIni(L"ConfigRoot", L"%USERPROFILE%\\Configs");
    // The expanded root gets a trailing backslash even when the appended name is empty.
    EXPECT_EQ(VelostraProfile::GetConfigRootPath(L""), std::wstring(profile) + L"\\Configs\\");

    // A long expansion is used whole, never cut into another folder.
    const std::wstring longFolder = L"C:\\" + std::wstring(300, L'a');
    ::SetEnvironmentVariableW(L"VELOSTRA_FND_LONG", longFolder.c_str());
    SetIni(L"ConfigRoot", L"%VELOSTRA_FND_LONG%");
    // The expansion is over 300 characters, longer than MAX_PATH; a truncated result would name
    // another folder.
    EXPECT_EQ(VelostraProfile::GetConfigRootPath(L"agent.xml"), longFolder + L"\\agent.xml");
    ::SetEnvironmentVariableW(L"VELOSTRA_FND_LONG", nullptr);
}

TEST_F(VelostraProfileTest, AppDataPlaceholderWorksWithoutTheVariable) {
    wchar_t saved[MAX_PATH] = {};
    // had is the old value's length, 0 when the variable is unset, and decides whether it is
    // restored.
    const DWORD had = ::GetEnvironmentVariableW(L"APPDATA", saved, MAX_PATH);
    ::SetEnvironmentVariableW(L"APPDATA", nullptr);
    SetIni(L"ConfigRoot", L"%APPDATA%\\Mine");
    // %APPDATA% must still be replaced by the shell folder with the variable gone; the result is
    // read before the variable is restored.
    const std::wstring root = VelostraProfile::GetConfigRootPath(L"");
    if (had > 0) {
        ::SetEnvironmentVariableW(L"APPDATA", saved);
    }
    EXPECT_EQ(root, AppData() + L"\\Mine\\");
}

TEST_F(VelostraProfileTest, SettingsValues) {
    struct Case {
        const wchar_t* stats;
        bool enabled;
    };
    // Only exactly "1" enables statistics; "01", "2" and "true" do not.
    for (const Case& c : {Case{L"1", true}, Case{L"01", false}, Case{L"2", false}, Case{L"true", false}}) {
        SetIni(L"Stats", c.stats);
        EXPECT_EQ(VelostraProfile::IsStatsEnabled(), c.enabled) << c.stats;
    }
    SetIni(L"Version", L"4.1.0.7");
    EXPECT_EQ(VelostraProfile::GetVersion(), L"4.1.0.7");
    SetIni(L"Anything", L"value");
    EXPECT_EQ(VelostraProfile::GetIniString(L"Anything"), L"value");
    // An absent key reads as empty.
    EXPECT_EQ(VelostraProfile::GetIniString(L"Absent"), L"");
}

TEST_F(VelostraProfileTest, LocaleNamesALibraryOnlyAsAPlainLanguageTag) {
    struct Case {
        const wchar_t* locale;
        const wchar_t* library;
    };
    // A locale enters the library name only as a plain language tag; values with path separators,
    // a drive or a dot fall back to the empty-locale name.
    for (const Case& c : {Case{L"ja", L"VelostraWizard_ja.dll"}, Case{L"zh-CN", L"VelostraWizard_zh-CN.dll"},
                          Case{L"..\\..\\evil", L"VelostraWizard_.dll"},
                          Case{L"C:\\temp\\x", L"VelostraWizard_.dll"}, Case{L"ja/../x", L"VelostraWizard_.dll"},
                          Case{L"en.x", L"VelostraWizard_.dll"}}) {
        SetIni(L"Locale", c.locale);
        EXPECT_EQ(VelostraProfile::GetResourceDllName(), c.library) << c.locale;
    }
    SetIni(L"Locale", L"\\\\server\\share\\x");
    // A value starting with a double backslash is rejected outright, so GetLocale itself returns
    // empty.
    EXPECT_EQ(VelostraProfile::GetLocale(), L"");
    // The library prefix is the program name up to its first dot: Velostra.app.exe gives
    // Velostra_de.dll.
    VelostraProfile::SetProgramFileName(folder_ + L"\\Velostra.app.exe");
    SetIni(L"Locale", L"de");
    EXPECT_EQ(VelostraProfile::GetResourceDllName(), L"Velostra_de.dll");
}

TEST_F(VelostraProfileTest, ConfigurationsAreTheRootsFoldersInNameOrder) {
    const std::wstring root = folder_ + L"\\root";
    SetIni(L"ConfigRoot", root.c_str());
    // A root folder that does not exist gives an empty result, not an exception.
    EXPECT_TRUE(VelostraProfile::GetConfigurations().empty()) << "missing root";

    ASSERT_TRUE(::CreateDirectoryW(root.c_str(), nullptr));
    for (const wchar_t* name : {L"Office", L"Home"}) {
        ASSERT_TRUE(::CreateDirectoryW((root + L"\\" + name).c_str(), nullptr));
    }
    // Plain files in the root are not configurations; only folders count.
    for (const wchar_t* name : {L"error.txt", L"agent.xml"}) {
        const UniqueFileHandle file(::CreateFileW((root + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                                  CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
    }
    // Results are ordered by folder name, so Home comes before Office, and each maps to the
    // folder's config.xml path.
    const auto configurations = VelostraProfile::GetConfigurations();
    ASSERT_EQ(configurations.size(), 2u);
    EXPECT_EQ(configurations.begin()->first, L"Home");
    EXPECT_EQ(configurations.begin()->second, root + L"\\Home\\config.xml");
    EXPECT_EQ(configurations.rbegin()->first, L"Office");
}

TEST(VelostraProfileStaticTest, AddBackslash) {
    EXPECT_EQ(VelostraProfile::AddBackslash(L"C:\\a"), L"C:\\a\\");
    EXPECT_EQ(VelostraProfile::AddBackslash(L"C:\\a\\"), L"C:\\a\\");
    // An empty path throws std::out_of_range instead of returning a lone backslash.
    EXPECT_THROW(VelostraProfile::AddBackslash(L""), std::out_of_range);
}
