/*
 * Tests DesktopThemeSettings, which captures the current user's CurrentTheme value under the
 * Themes key and restores it by opening the stored file through the .theme association. SetUp
 * points a machine-wide .theme association at the probe executable, names the probe's log in
 * VELOSTRA_RECORDER_LOG and deletes any CurrentTheme value. TearDown removes that value, the
 * association keys and the variable. Tests then check stored entries, message texts by priority,
 * and whatever the probe logged.
 */
#include <windows.h>
#include <tlhelp32.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePluginSite.h"
#include "TestPaths.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/UniqueHandle.h"
#include "plugins/Tanglemoor.DesktopTheme/DesktopThemeSettings.h"

namespace velostra::test {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kThemes[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes";
constexpr wchar_t kClasses[] = L"Software\\Classes";
// Test-only ProgID that the .theme extension is pointed at.
constexpr wchar_t kProgId[] = L"VelostraTest.ThemeFile";
// Name of the event the probe waits on when it is started with --wait-event, which lets one test
// keep it running.
constexpr wchar_t kWaitEvent[] = L"VelostraTest-ThemeRecorderRelease";

// The user's theme value and a .theme association in the prefix: the
// association opens theme files with the recording probe, which writes its
// command line to a log; both are removed again afterwards.
class DesktopThemeSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
        object_ = FakePluginSite::Make(site_, {{L"__ReadFailed", L"cannot read the theme"},
                                               {L"__InvalidFormat", L"not a theme file"},
                                               {L"__WriteFailed", L"cannot apply the theme"}});
        folder_ = ScratchDir(L"desktop-theme");
        log_ = folder_ + L"\\opened.log";
        // Deletes any log from an earlier run, so an empty OpenedLog means no start happened in
        // this test.
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", log_.c_str());
        Associate(L"");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kThemes, L"CurrentTheme");
    }
    void TearDown() override {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kThemes, L"CurrentTheme");
        // The association was written under HKEY_LOCAL_MACHINE\Software\Classes, so it is removed
        // there.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kClasses) + L"\\" + kProgId).c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kClasses) + L"\\.theme").c_str());
        SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", nullptr);
    }

    // Opening a .theme file starts the probe with the file and the options.
    static void Associate(const std::wstring& options) {
        // The probe path and %1 are quoted, and options are appended unchanged, so each option
        // text must begin with its own space, as " --wait-event" does.
        const std::wstring command = L"\"" + TestProgramDir() + L"\\worker-probe.exe\" \"%1\"" + options;
        SetDefault(HKEY_LOCAL_MACHINE, std::wstring(kClasses) + L"\\.theme", kProgId);
        SetDefault(HKEY_LOCAL_MACHINE, std::wstring(kClasses) + L"\\" + kProgId + L"\\shell\\open\\command", command);
    }
    static void SetDefault(HKEY root, const std::wstring& path, const std::wstring& text) {
        UniqueRegKey key;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
        // A null name writes the key's default value, stored with its terminating zero.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
    }
    // Writes raw bytes with the caller's type and size, so a value can lack a terminator or be of
    // a non-string type.
    static void SetTheme(DWORD type, const void* data, DWORD size) {
        UniqueRegKey key;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, kThemes, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key.get(), L"CurrentTheme", 0, type, static_cast<const BYTE*>(data), size));
    }
    std::wstring MakeFile(const std::wstring& name) const {
        const std::wstring path = folder_ + L"\\" + name;
        // The file holds only a "[Theme]" line; the temporary stream closes at the end of this
        // statement.
        std::ofstream(path.c_str()) << "[Theme]\n";
        return path;
    }
    // The command lines the probe recorded, one per start.
    std::string OpenedLog() const {
        std::ifstream file(log_.c_str());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Keeps only the low byte of each character, which is enough for the ASCII paths searched for
    // in the log.
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    FakePluginSite* site_ = nullptr;
    ComPtr<IPluginSite> object_;
    std::wstring folder_;
    std::wstring log_;

private:
    ComApartmentGuard com_;
};

TEST_F(DesktopThemeSettingsTest, CaptureStoresTheValueWhateverItsTypeAndLength) {
    struct Case {
        DWORD type;
        std::wstring text;
        bool terminated;
    };
    // The text is expected back unchanged for every case. The 259-character string stored with its
    // zero is accepted, and so is the 260-character one stored as 520 bytes without a zero.
    const Case cases[] = {
        {REG_SZ, L"C:\\Windows\\Resources\\Themes\\aero.theme", true},
        {REG_EXPAND_SZ, L"%SystemRoot%\\Resources\\Themes\\aero.theme", true},
        {REG_SZ, std::wstring(259, L'a'), true},
        // 520 bytes without a terminating zero: the text ends with the data.
        {REG_BINARY, std::wstring(260, L'b'), false},
        {REG_SZ, L"", true},
    };
    for (const Case& c : cases) {
        SetTheme(c.type, c.text.c_str(), static_cast<DWORD>((c.text.size() + (c.terminated ? 1 : 0)) * sizeof(wchar_t)));
        // Empties the site's configuration so each case reads only its own capture.
        site_->configuration->Clear();
        DesktopThemeSettings settings;
        ASSERT_EQ(1, settings.Capture(site_->Context())) << c.text.size();
        EXPECT_EQ(c.text, site_->Entries().at(L"CurrentTheme")) << c.text.size();
    }
    EXPECT_TRUE(site_->messages.empty());
}

TEST_F(DesktopThemeSettingsTest, AMissingOrTooLongValueCannotBeRead) {
    DesktopThemeSettings settings;
    EXPECT_EQ(0, settings.Capture(site_->Context()));
    const std::wstring tooLong(260, L'c');
    // 260 characters plus a terminator is too long, unlike the 260 unterminated characters
    // accepted above. Each failure adds the read message at priority 2 and stores nothing.
    SetTheme(REG_SZ, tooLong.c_str(), static_cast<DWORD>((tooLong.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(0, settings.Capture(site_->Context()));
    EXPECT_TRUE(site_->Entries().empty());
    EXPECT_EQ((std::vector<std::wstring>{L"cannot read the theme", L"cannot read the theme"}), site_->Texts(2));
}

TEST_F(DesktopThemeSettingsTest, RestoreOpensTheThemeFileThroughItsAssociation) {
    // The extension is matched regardless of case, and success reports the file path at priority
    // 0.
    for (const wchar_t* name : {L"light.theme", L"DARK.THEME"}) {
        const std::wstring path = MakeFile(name);
        site_->SetEntry(L"CurrentTheme", path);
        site_->messages.clear();
        DesktopThemeSettings settings;
        ASSERT_EQ(1, settings.Restore(site_->Context())) << name;
        EXPECT_NE(std::string::npos, OpenedLog().find(Narrow(path))) << name;
        EXPECT_EQ(std::vector<std::wstring>{path}, site_->Texts(0));
    }
}

TEST_F(DesktopThemeSettingsTest, OtherFilesAreRefusedWithoutOpeningThem) {
    // A .themepack file, a name ending in .txt, a folder named .theme, the bare word and the empty
    // string are all refused at priority 2, and none of them is launched.
    for (const std::wstring& stored : {std::wstring(L"C:\\t\\pack.themepack"), std::wstring(L"C:\\t\\a.theme.txt"),
                                      std::wstring(L"C:\\t.theme\\file"), std::wstring(L"theme"), std::wstring()}) {
        site_->SetEntry(L"CurrentTheme", stored);
        site_->messages.clear();
        DesktopThemeSettings settings;
        EXPECT_EQ(0, settings.Restore(site_->Context())) << stored;
        EXPECT_EQ(std::vector<std::wstring>{L"not a theme file"}, site_->Texts(2)) << stored;
    }
    EXPECT_EQ("", OpenedLog());
}

TEST_F(DesktopThemeSettingsTest, AMissingFileCannotBeApplied) {
    // The name is valid but the file does not exist, so applying fails before the probe is ever
    // started.
    site_->SetEntry(L"CurrentTheme", folder_ + L"\\missing.theme");
    DesktopThemeSettings settings;
    EXPECT_EQ(0, settings.Restore(site_->Context()));
    EXPECT_EQ(std::vector<std::wstring>{L"cannot apply the theme"}, site_->Texts(2));
    EXPECT_EQ("", OpenedLog());
}

// Searches a process snapshot for the probe's executable name, ignoring case; any running instance
// counts.
bool IsProbeRunning() {
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, L"worker-probe.exe") == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(DesktopThemeSettingsTest, AProgramThatDoesNotEndInTimeFailsAndIsLeftRunning) {
    // A manual-reset event created unsignalled before the probe starts, so the probe blocks on it.
    UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, kWaitEvent));
    Associate(std::wstring(L" --wait-event ") + kWaitEvent);
    const std::wstring path = MakeFile(L"slow.theme");
    site_->SetEntry(L"CurrentTheme", path);

    // The constructor argument limits how long Restore waits for the opened program; the blocked
    // probe outlasts it.
    DesktopThemeSettings settings(300);
    EXPECT_EQ(0, settings.Restore(site_->Context()));
    EXPECT_EQ(std::vector<std::wstring>{L"cannot apply the theme"}, site_->Texts(2));
    EXPECT_TRUE(site_->Texts(0).empty());
    // The failed restore does not end the program, which is still running.
    EXPECT_TRUE(IsProbeRunning());
    // Signalling the event lets the probe exit after the test; the handle closes when release goes
    // out of scope.
    SetEvent(release.get());
}

}  // namespace
}  // namespace velostra::test
