/*
 * Checks the Mozilla preference helpers against scratch profile folders built from literal
 * prefs.js and user.js text. CapturePrefs turns a comma-separated target list into an ordered list
 * of removal and value entries. ApplyPrefs replays such entries into a MozillaConfig, which only
 * reaches disk on Save. ProfileFolderOf and BrowseStartFolder pick a profile folder from typed
 * text or from a profiles list file. Each test writes its own folder first, so every expectation
 * depends only on the bytes written here.
 */
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "plugins/Tanglemoor.Mozilla/MozillaPrefsEntries.h"
#include "plugins/Tanglemoor.Mozilla/MozillaProfileFolder.h"
#include "TestFiles.h"

namespace velostra::test {
namespace {

TEST(MozillaPrefsEntriesTest, CaptureStoresValuesAndRemovalsForEachTarget) {
    const std::wstring folder = ScratchDir(L"mozilla-capture-entries");
    // prefs.js holds three values and user.js holds one; the capture cases show that only prefs.js
    // values become value entries.
    WriteBytes(folder + L"\\prefs.js",
               "user_pref(\"browser.a\", \"one\");\n"
               "user_pref(\"browser.b\", 2);\n"
               "user_pref(\"network.proxy.http\", \"proxy\");\n");
    WriteBytes(folder + L"\\user.js", "user_pref(\"only.user\", 1);\n");
    const MozillaConfig config(L"firefox.exe", folder);

    // Each case pairs a target text with the exact list expected, order included: a pattern's
    // removal comes first, then each prefs.js value it matches; for example "browser.*" gives
    // "-browser.*", then "+browser.a" and "+browser.b".
    const struct {
        // Raw target text as typed, with spaces and empty pieces between commas left in.
        const wchar_t* targets;
        // A minus prefix marks a removal with an empty value; a plus prefix carries the value text
        // exactly as prefs.js has it, quotes included.
        PrefEntryList entries;
    } cases[] = {
        {L" browser.* ,, network.proxy.http ,",
         {{L"-browser.*", L""}, {L"+browser.a", L"\"one\""}, {L"+browser.b", L"2"}, {L"+network.proxy.http", L"\"proxy\""}}},
        {L"missing.name,only.user", {{L"-missing.name", L""}, {L"-only.user", L""}}},
        {L"nothing.*", {{L"-nothing.*", L""}}},
        {L"*",
         {{L"-*", L""}, {L"+browser.a", L"\"one\""}, {L"+browser.b", L"2"}, {L"+network.proxy.http", L"\"proxy\""}}},
        {L" , ,", {}},
    };
    // An exact name present in prefs.js yields only its value, an absent one only a removal, and a
    // text of blanks and commas yields an empty list.
    for (const auto& c : cases) {
        EXPECT_EQ(c.entries, CapturePrefs(config, c.targets)) << testing::PrintToString(std::wstring(c.targets));
    }
}

TEST(MozillaPrefsEntriesTest, RestoreRemovesWhatAPrefixMatchedBeforeWritingTheValues) {
    const std::wstring folder = ScratchDir(L"mozilla-apply-entries");
    // prefs.js holds a value the restore overwrites, one the browser.* removal must clear, and one
    // that no entry touches.
    WriteBytes(folder + L"\\prefs.js",
               "user_pref(\"browser.a\", \"one\");\n"
               "user_pref(\"browser.new\", 5);\n"
               "user_pref(\"keep\", 1);\n");
    // user.js holds a browser.* value and a separately named value, so removals must reach both
    // files.
    WriteBytes(folder + L"\\user.js", "user_pref(\"browser.forced\", 6);\nuser_pref(\"gone\", 7);\n");
    MozillaConfig config(L"firefox.exe", folder);

    // Collects each name and value the apply step reports through its callback.
    std::vector<std::pair<std::wstring, std::wstring>> announced;
    // The dictionary's order puts the values before the removals here.
    ApplyPrefs(config,
               {{L"*ProfilePath", folder}, {L"+browser.a", L"\"two\""}, {L"-browser.*", L""}, {L"-gone", L""},
                {L"", L"ignored"}, {L"-", L""}, {L"other", L"x"}},
               [&](const std::wstring& name, const std::wstring& value) { announced.emplace_back(name, value); });
    // Only Save writes the files; the reads below check what it produced.
    config.Save();

    // Only the plus entry is reported: the profile path, empty-name, bare-minus and unprefixed
    // entries and the removals produce no callback.
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{L"browser.a", L"\"two\""}}), announced);
    // prefs.js is rewritten with the leading bytes and CRLF line ends shown, and browser.new is
    // gone through the browser.* removal.
    EXPECT_EQ("\xEF\xBB\xBFuser_pref(\"keep\", 1);\r\n", ReadBytes(folder + L"\\prefs.js"));
    // browser.a survives the browser.* removal and lands in user.js, so removals run before
    // values; browser.forced and gone have left user.js.
    EXPECT_EQ("\xEF\xBB\xBFuser_pref(\"browser.a\", \"two\");\r\n", ReadBytes(folder + L"\\user.js"));
}

TEST(MozillaProfileFolderTest, TheEnteredTextGivesAFolderAndBrowseFallsBackOnTheProfileList) {
    const std::wstring root = ScratchDir(L"mozilla-profile-folder");
    const std::wstring profiles = root + L"\\Profiles";
    const std::wstring profile = profiles + L"\\abcd.default";
    CreateDirectoryW(profiles.c_str(), nullptr);
    CreateDirectoryW(profile.c_str(), nullptr);
    // An empty prefs.js is enough for its path to count as an existing file.
    WriteBytes(profile + L"\\prefs.js", "");

    // A path to an existing file gives its folder, and an existing folder gives itself; a missing
    // file or empty text gives an empty result.
    EXPECT_EQ(profile, ProfileFolderOf(profile + L"\\prefs.js"));
    EXPECT_EQ(profile, ProfileFolderOf(profile));
    EXPECT_EQ(L"", ProfileFolderOf(profile + L"\\missing.js"));
    EXPECT_EQ(L"", ProfileFolderOf(L""));

    // Three list files: one with a path relative to the file's own folder, one with an absolute
    // path, and one whose only section has a path but no IsRelative line.
    WriteBytes(root + L"\\relative.ini", "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\n"
                                         "IsRelative=1\r\nPath=Profiles/abcd.default\r\n");
    WriteBytes(root + L"\\absolute.ini", "[Profile0]\r\nIsRelative=0\r\nPath=" +
                                             std::string(profile.begin(), profile.end()) + "\r\n");
    WriteBytes(root + L"\\empty.ini", "[Profile1]\r\nPath=elsewhere\r\n");
    // Lets a case give the list file's path as an environment reference that has to be expanded.
    SetEnvironmentVariableW(L"VELOSTRA_MOZILLA_TEST", root.c_str());
    // entered is the typed text, profilesPath the list file to fall back on, and start the folder
    // expected.
    const struct {
        std::wstring entered;
        std::wstring profilesPath;
        std::wstring start;
    } cases[] = {
        {profile + L"\\prefs.js", root + L"\\relative.ini", profile},
        {profiles + L"\\gone\\prefs.js", L"%VELOSTRA_MOZILLA_TEST%\\relative.ini", profile},
        {L"", root + L"\\absolute.ini", profile},
        {L"", root + L"\\empty.ini", L""},
        {L"", root + L"\\missing.ini", L""},
        {profiles + L"\\gone\\prefs.js", L"", profiles + L"\\gone"},
    };
    // When the typed folder is missing, the list's profile is used; a relative path is resolved
    // against the list file's folder. empty.ini and a missing list give an empty result. With no
    // list path, the typed text's folder is returned even though it does not exist.
    for (const auto& c : cases) {
        EXPECT_EQ(c.start, BrowseStartFolder(c.entered, c.profilesPath)) << c.entered << L" " << c.profilesPath;
    }
}

}  // namespace
}  // namespace velostra::test
