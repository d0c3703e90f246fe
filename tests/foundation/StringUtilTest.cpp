/*
 * Tests StringUtil's free helpers, mostly through tables of inputs with expected results. The
 * resource-string test switches the current resource module to a satellite library beside the test
 * program and restores it with a null module, so later tests read the built-in strings again.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "TestPaths.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

using namespace velostra;

TEST(StringUtilTest, FormatPrintfUsesWideStringsAndHasNoLengthLimit) {
    EXPECT_EQ(FormatPrintf(L"%s_%s.dll", L"prog", L""), L"prog_.dll");
    EXPECT_EQ(FormatPrintf(L"[0x%x %s] %d", 0x80070005u, L"\x65e5\x672c", -3), L"[0x80070005 \x65e5\x672c] -3");
    const std::wstring big(10000, L'x');
    // A 10000-character argument checks that output has no fixed-size buffer limit.
    EXPECT_EQ(FormatPrintf(L"<%s>", big.c_str()), L"<" + big + L">");
    EXPECT_EQ(FormatPrintf(L""), L"");
}

TEST(StringUtilTest, CompareNoCase) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    };
    // Results are exactly -1, 0 or 1, and a prefix sorts before its longer string.
    for (const Case& c : {Case{L"HKEY_CURRENT_USER", L"hkey_current_user", 0}, Case{L"abc", L"ABD", -1},
                          Case{L"ab", L"a", 1}, Case{L"a", L"ab", -1}, Case{L"", L"", 0},
                          Case{L"b", L"A", 1}}) {
        EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << c.a << L" / " << c.b;
    }
}

TEST(StringUtilTest, TokenizerKeepsEmptyTokens) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> tokens;
    };
    // Each separator ends a token, so n separators give n+1 tokens: "a,,b," gives four, and empty
    // text gives one empty token.
    for (const Case& c : {Case{L"a,b", {L"a", L"b"}}, Case{L"a,,b,", {L"a", L"", L"b", L""}},
                          Case{L"", {L""}}, Case{L"a,b,", {L"a", L"b", L""}}}) {
        StringTokenizer tokenizer(c.text, L',');
        std::vector<std::wstring> tokens;
        while (tokenizer.HasMoreTokens()) {
            tokens.push_back(tokenizer.NextToken());
        }
        EXPECT_EQ(tokens, c.tokens) << c.text;
        // Past the end, NextToken returns an empty string instead of failing.
        EXPECT_EQ(tokenizer.NextToken(), L"");
    }
}

TEST(StringUtilTest, ReplaceAllRescansInsertedText) {
    EXPECT_EQ(ReplaceAll(L"abc", L"x", L"y"), L"abc");
    EXPECT_EQ(ReplaceAll(L"{x}", L"{", L""), L"x}");
    // Replacing "ab" in "abb" leaves "ab", which matches again and becomes "a".
    EXPECT_EQ(ReplaceAll(L"abb", L"ab", L"a"), L"a");
    EXPECT_EQ(ReplaceAll(L"%APPDATA%\\x\\%APPDATA%", L"%APPDATA%", L"C:\\U"), L"C:\\U\\x\\C:\\U");
    // A replacement containing its pattern still ends.
    EXPECT_EQ(ReplaceAll(L"aa", L"a", L"aa"), L"aaaa");
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(ReplaceAll(L"abc", L"", L"x"), L"abc");
}

TEST(StringUtilTest, Trim) {
    EXPECT_EQ(Trim(L" \ta b \r\n"), L"a b");
    // All six whitespace characters are removed, leaving empty text.
    EXPECT_EQ(Trim(L" \t\r\n\v\f"), L"");
    EXPECT_EQ(Trim(L"x"), L"x");
}

TEST(StringUtilTest, ToWideStringFollowsTheLocale) {
    EXPECT_EQ(ToWideString("abc"), L"abc");
    EXPECT_EQ(ToWideString(""), L"");
    // A null pointer gives an empty string.
    EXPECT_EQ(ToWideString(nullptr), L"");
}

TEST(StringUtilTest, ResourceStringsComeFromTheCurrentResourceModule) {
    EXPECT_EQ(LoadResourceString(101), L"built-in text");
    // An id with no string gives an empty result.
    EXPECT_EQ(LoadResourceString(999), L"");

    const std::wstring satellite = test::TestProgramDir() + L"\\foundation_test_satellite.dll";
    UniqueModule module(::LoadLibraryW(satellite.c_str()));
    ASSERT_TRUE(module) << "helper library missing";
    SetResourceModule(module.get());
    EXPECT_EQ(LoadResourceString(101), L"satellite text");
    // A null module restores the built-in strings.
    SetResourceModule(nullptr);
    EXPECT_EQ(LoadResourceString(101), L"built-in text");
}
