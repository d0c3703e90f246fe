/*
 * Tests StartupArguments::Parse and ConfigurationFolder. Parse treats the first argument as the
 * path and marks an agent start only when the second argument is exactly "/agent", compared
 * case-sensitively; any later arguments are ignored. A path is valid at 1 to 259 characters.
 * ConfigurationFolder returns the path's folder ending in a backslash or, when the path has no
 * folder, the supplied current directory, adding a backslash only if one is missing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processor/StartupArguments.h"

namespace velostra::ui::processor {
namespace {

// Only the second position counts, so "/agent" in third place is not an agent start.
TEST(StartupArguments, OnlyAnExactSecondAgentArgumentMarksAnAgentStart) {
    struct Case {
        std::vector<std::wstring> arguments;
        bool byAgent;
    };
    const Case cases[] = {
        {{L"C:\\c\\config.xml"}, false},
        {{L"C:\\c\\config.xml", L"/agent"}, true},
        {{L"C:\\c\\config.xml", L"/AGENT"}, false},
        {{L"C:\\c\\config.xml", L"/agents"}, false},
        {{L"C:\\c\\config.xml", L"/agent", L"extra"}, true},
        {{L"C:\\c\\config.xml", L"other", L"/agent"}, false},
    };
    for (const Case& c : cases) {
        const StartupArguments parsed = StartupArguments::Parse(c.arguments);
        EXPECT_EQ(parsed.path, c.arguments[0]);
        EXPECT_EQ(parsed.byAgent, c.byAgent) << c.arguments.back();
    }
}

TEST(StartupArguments, PathsOfOneTo259CharactersAreAccepted) {
    // With no arguments at all, Parse yields an invalid path rather than failing.
    EXPECT_FALSE(StartupArguments::Parse({}).HasValidPath());
    EXPECT_FALSE(StartupArguments::Parse({L""}).HasValidPath());
    EXPECT_TRUE(StartupArguments::Parse({L"x"}).HasValidPath());
    // 259 characters pass and 260 fail, so a path plus its terminator fits within the classic
    // 260-character MAX_PATH buffer.
    EXPECT_TRUE(StartupArguments::Parse({std::wstring(259, L'a')}).HasValidPath());
    EXPECT_FALSE(StartupArguments::Parse({std::wstring(260, L'a')}).HasValidPath());
}

TEST(ConfigurationFolder, IsThePathsFolderOrTheCurrentDirectory) {
    const auto current = [] { return std::wstring(L"D:\\Work"); };
    EXPECT_EQ(ConfigurationFolder(L"C:\\c\\config.xml", current), L"C:\\c\\");
    EXPECT_EQ(ConfigurationFolder(L"C:\\config.xml", current), L"C:\\");
    EXPECT_EQ(ConfigurationFolder(L"config.xml", current), L"D:\\Work\\");
    EXPECT_EQ(ConfigurationFolder(L"config.xml", [] { return std::wstring(L"D:\\"); }), L"D:\\");
}

// Neither the folder nor the current directory is cut at MAX_PATH. When the path has a folder, the
// current-directory callback's result is not used.
TEST(ConfigurationFolder, LongPathsAndCurrentDirectoriesAreKeptWhole) {
    const std::wstring longFolder = L"C:\\" + std::wstring(300, L'd');
    EXPECT_EQ(ConfigurationFolder(longFolder + L"\\config.xml", [] { return std::wstring(L"unused"); }),
              longFolder + L"\\");
    EXPECT_EQ(ConfigurationFolder(L"config.xml", [&] { return longFolder; }), longFolder + L"\\");
}

// The one-argument overload takes the real current directory, so the expected value is built from
// CurrentDirectory with the same backslash rule.
TEST(ConfigurationFolder, TheRealCurrentDirectoryIsUsedWithoutAFolder) {
    const std::wstring current = CurrentDirectory();
    ASSERT_FALSE(current.empty());
    const std::wstring expected = current.back() == L'\\' ? current : current + L"\\";
    EXPECT_EQ(ConfigurationFolder(L"config.xml"), expected);
}

}  // namespace
}  // namespace velostra::ui::processor
