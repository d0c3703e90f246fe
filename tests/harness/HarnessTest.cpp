#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "TestPaths.h"

// The test prefix is what every other test stands on: check the promises the
// wrapper scripts make.

TEST(Harness, PrefixReportsWindows10ToManifestedPrograms) {
    // Test programs carry no manifest, so Wine reports 6.2; the prefix setting
    // is visible in the registry instead.
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine", 0, KEY_READ, &key));
    wchar_t value[32] = {};
    DWORD size = sizeof(value);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Version", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(value), &size));
    RegCloseKey(key);
    EXPECT_STREQ(L"win10", value);
}

TEST(Harness, AnsiCodePageFollowsLang) {
    const char* lang = std::getenv("LANG");
    ASSERT_NE(nullptr, lang);
    UINT expected = std::string(lang).rfind("ja_JP", 0) == 0 ? 932 : 1252;
    EXPECT_EQ(expected, GetACP());
}

TEST(Harness, ProgramDirExists) {
    DWORD attributes = GetFileAttributesW(velostra::test::ProgramDir().c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
