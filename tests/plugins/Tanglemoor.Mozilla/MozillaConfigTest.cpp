/*
 * Tests MozillaConfig, which reads a browser profile's prefs.js and user.js, picks out user_pref
 * lines, finds preferences by exact name or by a prefix ending in '*', and rewrites both files on
 * Save. ParseLine parses one line at a time, and an inComment flag carried between calls tracks
 * block comments that span lines. A config is built from an executable image name and a profile
 * folder. The constructor reads both files and throws keyed exceptions when prefs.js is missing or
 * either file cannot be read. RemovePref and SetPref only record changes, Save applies them
 * together, and a failed write leaves both files unchanged.
 */
#include <windows.h>

#include <cstring>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "foundation/UniqueHandle.h"
#include "plugins/Tanglemoor.Mozilla/MozillaConfig.h"
#include "plugins/support/Exception.h"
#include "TestFiles.h"

namespace velostra::test {
namespace {

using PrefMap = MozillaConfig::PrefMap;

// Every file that Save writes starts with these bytes, even a user.js that is otherwise empty.
constexpr char kBom[] = "\xEF\xBB\xBF";

// A line holds a preference only when, after whitespace and closed block comments, it begins with
// a complete user_pref(name, value) call. The name must be a non-empty quoted string and is
// returned with its escapes as written. The value is returned verbatim, quotes included, up to the
// closing parenthesis outside any string. A semicolon is not required.
TEST(MozillaConfigTest, OnlyLiveUserPrefCallsArePreferences) {
    const struct {
        const wchar_t* line;
        const wchar_t* name;  // null: not a preference
        const wchar_t* value;
    } cases[] = {
        {L"user_pref(\"a.b\", true);", L"a.b", L"true"},
        {L"  \tuser_pref(\"n\",5)", L"n", L"5"},
        {L"user_pref(\"ua\", \"Mozilla/5.0 (Windows NT 10.0)\");", L"ua", L"\"Mozilla/5.0 (Windows NT 10.0)\""},
        {L"user_pref(\"q\", \"say \\\"hi)\\\"\");", L"q", L"\"say \\\"hi)\\\"\""},
        {L"user_pref('single', 'it''s');", L"single", L"'it''s'"},
        {L"user_pref(\"esc\\\"aped\", 1);", L"esc\\\"aped", L"1"},
        {L"user_pref( \"spaced\" ,  \"v\"  ) ;", L"spaced", L"\"v\""},
        {L"/* x */ user_pref(\"after.comment\", 1);", L"after.comment", L"1"},
        {L"// user_pref(\"line.comment\", 1);", nullptr, nullptr},
        {L"/* user_pref(\"block.comment\", 1); */", nullptr, nullptr},
        {L"pref(\"other.call\", 1);", nullptr, nullptr},
        {L"x = 1; user_pref(\"not.first\", 1);", nullptr, nullptr},
        {L"user_pref(\"cut\", \"abc", nullptr, nullptr},
        {L"user_pref(\"cut", nullptr, nullptr},
        {L"user_pref(\"no.comma\" 1);", nullptr, nullptr},
        {L"user_pref(\"no.paren\", 1;", nullptr, nullptr},
        {L"user_pref(", nullptr, nullptr},
        {L"user_pref(\"\", 1);", nullptr, nullptr},
        {L"user_pref(\"no.value\", );", nullptr, nullptr},
        {L"user_pref(unquoted, 1);", nullptr, nullptr},
        {L"", nullptr, nullptr},
    };
    // inComment starts false for each case and must still be false afterwards, so no single-line
    // case leaves a block comment open.
    for (const auto& c : cases) {
        bool inComment = false;
        std::wstring name = L"unset";
        std::wstring value = L"unset";
        const bool found = MozillaConfig::ParseLine(c.line, inComment, name, value);
        EXPECT_EQ(c.name != nullptr, found) << c.line;
        if (found && c.name != nullptr) {
            EXPECT_EQ(c.name, name) << c.line;
            EXPECT_EQ(c.value, value) << c.line;
        }
        EXPECT_FALSE(inComment) << c.line;
    }

    // A block comment runs over lines; strings and line comments hide its marks.
    const std::vector<std::wstring> lines = {
        L"user_pref(\"before\", 1); /* opens",
        L"user_pref(\"hidden\", 1);",
        L"still hidden */ user_pref(\"closes\", 2);",
        L"user_pref(\"mark\", \"/*\"); // /* not a comment",
        L"user_pref(\"last\", 3);",
    };
    std::vector<std::wstring> names;
    bool inComment = false;
    for (const std::wstring& line : lines) {
        std::wstring name;
        std::wstring value;
        if (MozillaConfig::ParseLine(line, inComment, name, value)) {
            names.push_back(name);
        }
    }
    EXPECT_EQ((std::vector<std::wstring>{L"before", L"closes", L"mark", L"last"}), names);
    EXPECT_FALSE(inComment);
}

// Gives each test its own profile folder, named after the test, with the paths of the two
// preference files in it.
class MozillaProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = ScratchDir(L"mozilla-" + std::wstring(info->name(), info->name() + std::strlen(info->name())));
    }

    std::wstring Prefs() const { return folder_ + L"\\prefs.js"; }
    std::wstring User() const { return folder_ + L"\\user.js"; }

    // Fails the test if call throws nothing. Otherwise it checks the exception's key and its first
    // argument, the file path or name each test expects.
    static void ExpectThrows(const std::function<void()>& call, const wchar_t* key, const std::wstring& argument) {
        try {
            call();
            ADD_FAILURE() << "no exception, expected " << testing::PrintToString(std::wstring(key));
        } catch (const VelostraCppLib::Exception& error) {
            EXPECT_EQ(key, error.GetKey());
            EXPECT_EQ(argument, error.GetArgument(1));
        }
    }

    std::wstring folder_;
};

// Only prefs.js feeds FindPrefs and GetPrefs, and only user.js feeds GetUserPrefs. Names are
// case-sensitive. A pattern ending in '*' matches by the prefix before that star, and any other
// pattern matches only the exact name. So "star*name" matches itself literally, and "**" matches
// nothing because no name starts with '*'.
TEST_F(MozillaProfileTest, PatternsMatchPrefsJsNamesExactlyOrByPrefix) {
    WriteBytes(Prefs(),
               "// Mozilla User Preferences\n"
               "/* user_pref(\"browser.hidden\", 1);\n"
               "user_pref(\"browser.hidden2\", 1); */\n"
               "user_pref(\"browser.a\", \"one\");\n"
               "user_pref(\"browser.b\", 2);\n"
               "user_pref(\"browser.a\", \"two\");\n"
               "user_pref(\"browserx\", 3);\n"
               "user_pref(\"Browser.upper\", true);\n"
               "user_pref(\"star*name\", 4);\n"
               "user_pref(\"network.proxy.http\", \"proxy (main)\");\n");
    WriteBytes(User(), "user_pref(\"user.only\", 5);\nuser_pref(\"browser.c\", 6);\n");
    const MozillaConfig config(L"firefox.exe", folder_);

    // Commented-out lines are absent, and the repeated browser.a keeps its later value "two".
    const PrefMap all = {{L"Browser.upper", L"true"},
                         {L"browser.a", L"\"two\""},
                         {L"browser.b", L"2"},
                         {L"browserx", L"3"},
                         {L"network.proxy.http", L"\"proxy (main)\""},
                         {L"star*name", L"4"}};
    const struct {
        const wchar_t* pattern;
        PrefMap found;
    } cases[] = {
        {L"browser.*", {{L"browser.a", L"\"two\""}, {L"browser.b", L"2"}}},
        {L"browser*", {{L"browser.a", L"\"two\""}, {L"browser.b", L"2"}, {L"browserx", L"3"}}},
        {L"browser.a", {{L"browser.a", L"\"two\""}}},
        {L"Browser.*", {{L"Browser.upper", L"true"}}},
        {L"browser.", {}},
        {L"*", all},
        {L"", {}},
        {L"user.only", {}},
        {L"browser.c", {}},
        {L"browser.hidden", {}},
        {L"star*name", {{L"star*name", L"4"}}},
        {L"star*", {{L"star*name", L"4"}}},
        {L"**", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.found, config.FindPrefs(c.pattern)) << testing::PrintToString(std::wstring(c.pattern));
    }
    EXPECT_EQ(all, config.GetPrefs());
    EXPECT_EQ((PrefMap{{L"browser.c", L"6"}, {L"user.only", L"5"}}), config.GetUserPrefs());
}

// Removals apply to both files before values are set, and values go to user.js. a.drop is removed
// everywhere and then takes the place of its first removed user.js line, while its second line
// disappears. The new c.new is appended. Every line is rewritten with CRLF endings after kBom.
TEST_F(MozillaProfileTest, SaveKeepsUnchangedLinesAndAppliesRemovalsBeforeValues) {
    WriteBytes(Prefs(),
               "// Mozilla User Preferences\n"
               "\n"
               "/* user_pref(\"b.commented\", 1); */\n"
               "user_pref(\"a.keep\", 1);\n"
               "user_pref(\"a.drop\", \"x\");\n"
               "user_pref(\"b.drop\", 2);\n"
               "pref(\"other.call\", 3);\n"
               "user_pref(\"b.dup\", 4);\n"
               "user_pref(\"b.dup\", 5);\n"
               "user_pref(\"ua\", \"x (y)\");");
    WriteBytes(User(),
               "// my settings\r\n"
               "user_pref(\"a.drop\", \"forced\");\r\n"
               "user_pref(\"u.only\", 7);\r\n"
               "user_pref(\"u.keep\", 8);\r\n"
               "user_pref(\"a.drop\", \"forced again\");\r\n");
    MozillaConfig config(L"firefox.exe", folder_);
    config.RemovePref(L"a.drop");
    config.RemovePref(L"u.only");
    // b.* removes b.drop and both b.dup lines, but not the commented-out b.commented.
    config.RemovePref(L"b.*");
    // An empty pattern removes nothing.
    config.RemovePref(L"");
    config.SetPref(L"a.drop", L"\"new\"");
    config.SetPref(L"c.new", L"true");
    // The later value replaces the earlier one, so only false is written.
    config.SetPref(L"c.new", L"false");
    config.Save();

    EXPECT_EQ(std::string(kBom) +
                  "// Mozilla User Preferences\r\n"
                  "\r\n"
                  "/* user_pref(\"b.commented\", 1); */\r\n"
                  "user_pref(\"a.keep\", 1);\r\n"
                  "pref(\"other.call\", 3);\r\n"
                  "user_pref(\"ua\", \"x (y)\");\r\n",
              ReadBytes(Prefs()));
    EXPECT_EQ(std::string(kBom) +
                  "// my settings\r\n"
                  "user_pref(\"a.drop\", \"new\");\r\n"
                  "user_pref(\"u.keep\", 8);\r\n"
                  "user_pref(\"c.new\", false);\r\n",
              ReadBytes(User()));
    // Only the two preference files remain in the folder after saving.
    EXPECT_EQ(2, CountFiles(folder_));
    // The loaded preferences stay as they were read.
    EXPECT_EQ(1u, config.GetUserPrefs().count(L"u.only"));
}

// With no changes, Save still rewrites prefs.js in its original order with CRLF endings and kBom,
// and creates a user.js holding only kBom. A trailing backslash on the folder is accepted.
TEST_F(MozillaProfileTest, SavingWithoutChangesCreatesAnEmptyUserJs) {
    WriteBytes(Prefs(), "user_pref(\"b\", 2);\nuser_pref(\"a\", 1);\n");
    MozillaConfig(L"firefox.exe", folder_ + L"\\").Save();
    EXPECT_EQ(std::string(kBom) + "user_pref(\"b\", 2);\r\nuser_pref(\"a\", 1);\r\n", ReadBytes(Prefs()));
    EXPECT_EQ(std::string(kBom), ReadBytes(User()));
    EXPECT_EQ(2, CountFiles(folder_));
}

// Each case blocks one file, either with the read-only attribute or with a handle opened with no
// sharing. Save must then throw CannotWriteFile naming the blocked file and leave both files'
// bytes and the folder's file count as they were. When user.js is missing, blocking prefs.js still
// names prefs.js.
TEST_F(MozillaProfileTest, AFailedSaveChangesNeitherFile) {
    const std::string prefs = "// prefs\nuser_pref(\"a\", 1);\n";
    const std::string user = "// user\nuser_pref(\"u\", 2);\n";
    const struct {
        const char* name;
        bool userExists;
        std::function<void(const std::wstring& prefs, const std::wstring& user, UniqueFileHandle&)> block;
        bool prefsFails;
    } cases[] = {
        {"read-only prefs.js", true,
         [](const std::wstring& prefs, const std::wstring& user, UniqueFileHandle&) {
             SetFileAttributesW(prefs.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         true},
        {"read-only user.js", true,
         [](const std::wstring& prefs, const std::wstring& user, UniqueFileHandle&) { SetFileAttributesW(user.c_str(), FILE_ATTRIBUTE_READONLY); },
         false},
        {"prefs.js held open", true,
         [](const std::wstring& prefs, const std::wstring& user, UniqueFileHandle& holder) {
             holder.reset(CreateFileW(prefs.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
         },
         true},
        {"user.js held open", true,
         [](const std::wstring& prefs, const std::wstring& user, UniqueFileHandle& holder) {
             holder.reset(CreateFileW(user.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
         },
         false},
        {"no user.js, prefs.js held open", false,
         [](const std::wstring& prefs, const std::wstring& user, UniqueFileHandle& holder) {
             holder.reset(CreateFileW(prefs.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Attributes are cleared first so the previous case's read-only file can be rewritten.
        SetFileAttributesW(Prefs().c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(User().c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(Prefs(), prefs);
        if (c.userExists) {
            WriteBytes(User(), user);
        } else {
            DeleteFileW(User().c_str());
        }
        MozillaConfig config(L"firefox.exe", folder_);
        // Removing everything and setting a new name gives Save changes to write to both files.
        config.RemovePref(L"*");
        config.RemovePref(L"u");
        config.SetPref(L"new", L"1");
        UniqueFileHandle holder;
        c.block(Prefs(), User(), holder);

        ExpectThrows([&] { config.Save(); }, L"CannotWriteFile", c.prefsFails ? Prefs() : User());
        // The holder is closed before the checks, because ReadBytes cannot open a file held with
        // no sharing.
        holder.reset();
        EXPECT_EQ(prefs, ReadBytes(Prefs()));
        if (c.userExists) {
            EXPECT_EQ(user, ReadBytes(User()));
        }
        // The unchanged count shows that no extra file was left behind, and that no user.js was
        // created in the last case.
        EXPECT_EQ(c.userExists ? 2 : 1, CountFiles(folder_));
    }
    SetFileAttributesW(Prefs().c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(User().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The constructor throws NotFoundFile with the prefs.js path it looked for: just "prefs.js" for an
// empty folder, and the full path for a missing folder or a folder without prefs.js. Either file
// held open with no sharing makes it throw CannotReadFile naming that file.
TEST_F(MozillaProfileTest, AProfileWithoutReadablePrefsIsRefusedBeforeAnythingIsWritten) {
    ExpectThrows([] { MozillaConfig(L"firefox.exe", L""); }, L"NotFoundFile", L"prefs.js");
    ExpectThrows([&] { MozillaConfig(L"firefox.exe", folder_ + L"\\missing"); }, L"NotFoundFile",
                 folder_ + L"\\missing\\prefs.js");
    ExpectThrows([&] { MozillaConfig(L"firefox.exe", folder_); }, L"NotFoundFile", Prefs());

    WriteBytes(Prefs(), "user_pref(\"a\", 1);\n");
    WriteBytes(User(), "user_pref(\"u\", 1);\n");
    for (const std::wstring& locked : {Prefs(), User()}) {
        UniqueFileHandle holder(CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        ExpectThrows([&] { MozillaConfig(L"firefox.exe", folder_); }, L"CannotReadFile", locked);
    }
    // GetProfileFolder returns the folder with a trailing backslash added.
    EXPECT_EQ(folder_ + L"\\", MozillaConfig(L"firefox.exe", folder_).GetProfileFolder());
}

// The running test binary's own name, upper-cased, is found, so image names are compared without
// regard to case. An unknown name and an empty name are not found.
TEST_F(MozillaProfileTest, ARunningProcessIsFoundByItsImageNameIgnoringCase) {
    WriteBytes(Prefs(), "");
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
    // wcsrchr finds the last backslash, so image is the file name alone.
    std::wstring image = std::wcsrchr(self, L'\\') + 1;
    for (wchar_t& c : image) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    EXPECT_TRUE(MozillaConfig(image, folder_).IsProcessRunning());
    EXPECT_FALSE(MozillaConfig(L"velostra-not-running.exe", folder_).IsProcessRunning());
    EXPECT_FALSE(MozillaConfig(L"", folder_).IsProcessRunning());
}

}  // namespace
}  // namespace velostra::test
