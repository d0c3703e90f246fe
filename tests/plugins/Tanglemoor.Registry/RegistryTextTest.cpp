/*
 * Tests the registry plug-in's text forms. Key specs "[MODE]path" parse to a mode and a path, and
 * the path splits into a root key and a subkey. Value texts "[TYPE]data" parse to a type code and
 * raw bytes and format back to text. A parameter's entry value gives a mode and a list of value
 * names. Each table-driven test streams the row's text with every failed expectation, so a failing
 * row names itself.
 */
#include <windows.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugins/Tanglemoor.Registry/RegistryKeySpec.h"
#include "plugins/Tanglemoor.Registry/RegistryParameter.h"
#include "plugins/Tanglemoor.Registry/RegistryText.h"
#include "plugins/Tanglemoor.Registry/RegistryValueData.h"

namespace velostra::test {
namespace {

// Copies the value's bytes into a vector so a whole byte sequence can be compared with EXPECT_EQ.
std::vector<BYTE> Bytes(const RegistryValueData& value) {
    return std::vector<BYTE>(value.GetData(), value.GetData() + value.GetSize());
}

// Reinterprets the string's UTF-16 code units as bytes, using size() units only. Embedded zeros
// count, but the string's own terminator is not included, so L"ab" gives 4 bytes.
std::vector<BYTE> Units(const std::wstring& units) {
    const BYTE* begin = reinterpret_cast<const BYTE*>(units.data());
    return std::vector<BYTE>(begin, begin + units.size() * sizeof(wchar_t));
}

// The mode word is matched ignoring case. An unknown word gives None but keeps the path. Text with
// no bracket, or an unclosed bracket, gives None and an empty path. Text before the first bracket
// is dropped, and brackets later in the path belong to the path.
TEST(RegistryKeySpecTest, TextFormsParseToModeAndPath) {
    const struct {
        const wchar_t* text;
        RegistryKeyMode mode;
        const wchar_t* path;
    } cases[] = {
        {L"[data]HKEY_CURRENT_USER\\Software\\X", RegistryKeyModeData, L"HKEY_CURRENT_USER\\Software\\X"},
        {L"[FOO]HKEY_CURRENT_USER\\X", RegistryKeyModeNone, L"HKEY_CURRENT_USER\\X"},
        {L"HKEY_CURRENT_USER\\X", RegistryKeyModeNone, L""},
        {L"x[ALL_DATA]HKEY_USERS\\y", RegistryKeyModeAllData, L"HKEY_USERS\\y"},
        {L"[All_SubKey]HKEY_LOCAL_MACHINE\\S\\[a]b", RegistryKeyModeAllSubKey, L"HKEY_LOCAL_MACHINE\\S\\[a]b"},
        {L"[NONE]HKEY_CURRENT_USER\\Gone", RegistryKeyModeNone, L"HKEY_CURRENT_USER\\Gone"},
        {L"[DATA", RegistryKeyModeNone, L""},
    };
    for (const auto& c : cases) {
        const RegistryKeySpec spec(c.text);
        EXPECT_EQ(c.mode, spec.GetMode()) << c.text;
        EXPECT_EQ(c.path, spec.GetPath(true)) << c.text;
    }
}

// Root names match ignoring case but need the backslash, so a bare root name yields no root. An
// abbreviated root is not recognized, yet the subkey after its backslash is still returned.
// Everything after the first backslash is the subkey.
TEST(RegistryKeySpecTest, PathsSplitIntoRootAndSubKey) {
    const struct {
        const wchar_t* path;
        HKEY root;
        const wchar_t* subKey;
    } cases[] = {
        {L"hkey_local_machine\\Software", HKEY_LOCAL_MACHINE, L"Software"},
        {L"HKEY_CURRENT_USER", nullptr, L""},
        {L"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER, L""},
        {L"HKLM\\Software", nullptr, L"Software"},
        {L"HKEY_USERS\\.DEFAULT\\A\\B", HKEY_USERS, L".DEFAULT\\A\\B"},
        {L"HKEY_CLASSES_ROOT\\.txt", HKEY_CLASSES_ROOT, L".txt"},
        {L"HKEY_CURRENT_CONFIG\\System", HKEY_CURRENT_CONFIG, L"System"},
    };
    for (const auto& c : cases) {
        const RegistryKeySpec spec(RegistryKeyModeData, c.path);
        EXPECT_EQ(c.root, spec.GetRootKey()) << c.path;
        EXPECT_EQ(c.subKey, spec.GetPath(false)) << c.path;
    }
}

// Modes write upper-case words whatever case they were read in. A number outside the enumeration
// writes NONE.
TEST(RegistryKeySpecTest, ModesWriteTheirWord) {
    EXPECT_EQ(L"[DATA]HKEY_CURRENT_USER\\A", RegistryKeySpec(RegistryKeyModeData, L"HKEY_CURRENT_USER\\A").ToText());
    EXPECT_EQ(L"[ALL_DATA]R\\A", RegistryKeySpec(RegistryKeyModeAllData, L"R\\A").ToText());
    EXPECT_EQ(L"[ALL_SUBKEY]R\\A", RegistryKeySpec(RegistryKeyModeAllSubKey, L"R\\A").ToText());
    EXPECT_EQ(L"[NONE]R\\A", RegistryKeySpec(static_cast<RegistryKeyMode>(9), L"R\\A").ToText());
}

// Value names compare case-sensitively: "Name" and "name" are two entries, and setting "Name"
// again replaces its value instead of adding a third.
TEST(RegistryKeySpecTest, ValueNamesDifferingInCaseAreTwoValues) {
    RegistryKeySpec spec(RegistryKeyModeData, L"HKEY_CURRENT_USER\\A");
    spec.SetValue(L"Name", L"[REG_SZ]1");
    spec.SetValue(L"name", L"[REG_SZ]2");
    spec.SetValue(L"Name", L"[REG_SZ]3");
    ASSERT_EQ(2u, spec.GetValues().size());
    EXPECT_EQ(L"[REG_SZ]3", spec.GetValues().at(L"Name")->ToText());
}

// String types gain a zero terminator, and only the first ']' ends the type word. In REG_MULTI_SZ
// a comma separates items and a doubled comma is a literal one: "x,,y" is the single item "x,y". A
// trailing comma adds an empty item: "a," gives "a", "" and the list end. DWORD text reads as
// signed decimal, so -1 is all ones and 4294967295 is clamped to 0x7FFFFFFF. Leading spaces are
// skipped, reading stops at the first non-digit, and no digits give 0. Hex data drops an odd last
// digit.
TEST(RegistryValueDataTest, TextsParseToTypeAndBytes) {
    const struct {
        const wchar_t* text;
        DWORD type;
        std::vector<BYTE> bytes;
        // A named REG_NONE, an unknown type word or text without brackets is the missing marker,
        // and any hex after it is still read. The REG_TYPE_n form carries a numeric code and is
        // not a marker unless the number does not fit a DWORD.
        bool missing;
    } cases[] = {
        {L"[REG_SZ]", REG_SZ, Units(std::wstring(1, L'\0')), false},
        {L"[REG_SZ]a]b", REG_SZ, Units(std::wstring(L"a]b") + L'\0'), false},
        {L"[reg_expand_sz]%TEMP%", REG_EXPAND_SZ, Units(std::wstring(L"%TEMP%") + L'\0'), false},
        {L"[REG_MULTI_SZ]a,b", REG_MULTI_SZ, Units(std::wstring(L"a\0b\0\0", 5)), false},
        {L"[REG_MULTI_SZ]", REG_MULTI_SZ, Units(std::wstring(L"\0\0", 2)), false},
        {L"[REG_MULTI_SZ]x,,y", REG_MULTI_SZ, Units(std::wstring(L"x,y\0\0", 5)), false},
        {L"[REG_MULTI_SZ]a,", REG_MULTI_SZ, Units(std::wstring(L"a\0\0\0", 4)), false},
        {L"[REG_DWORD]-1", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {L"[REG_DWORD]4294967295", REG_DWORD, {0xFF, 0xFF, 0xFF, 0x7F}, false},
        {L"[REG_DWORD]abc", REG_DWORD, {0, 0, 0, 0}, false},
        {L"[REG_DWORD] 12x", REG_DWORD, {12, 0, 0, 0}, false},
        {L"[REG_BINARY]0aFf1", REG_BINARY, {0x0A, 0xFF}, false},
        {L"[REG_BINARY]G1", REG_BINARY, {0x01}, false},
        {L"[REG_QWORD]0100000000000000", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
        // The missing-value marker, also for words nobody wrote.
        {L"[REG_NONE]0102", REG_NONE, {0x01, 0x02}, true},
        {L"[REG_FOO]01", REG_NONE, {0x01}, true},
        {L"no brackets", REG_NONE, {}, true},
        // Data the named forms cannot carry, with its type code.
        {L"[REG_TYPE_0]", REG_NONE, {}, false},
        {L"[REG_TYPE_0]00ff", REG_NONE, {0x00, 0xFF}, false},
        {L"[reg_type_5]00000001", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, false},
        {L"[REG_TYPE_99999999999]01", REG_NONE, {0x01}, true},
    };
    for (const auto& c : cases) {
        const RegistryValueData value(c.text);
        EXPECT_EQ(c.type, value.GetType()) << c.text;
        EXPECT_EQ(c.bytes, Bytes(value)) << c.text;
        EXPECT_EQ(c.missing, value.IsMissingMarker()) << c.text;
    }
}

// Strings stop at their first zero or at the data's end. Multi-string items are joined with
// commas, and their own commas are doubled. A list of "\0\0" or of a lone "\0" both write nothing.
// Data the named form cannot carry exactly falls back to REG_TYPE_ with the numeric code and
// upper-case hex. That covers REG_NONE, big-endian DWORDs, a DWORD of two bytes and unknown codes.
TEST(RegistryValueDataTest, ValuesFormatToTheirTexts) {
    const struct {
        DWORD type;
        std::vector<BYTE> bytes;
        const wchar_t* text;
    } cases[] = {
        {REG_SZ, Units(std::wstring(L"x") + L'\0'), L"[REG_SZ]x"},
        {REG_SZ, {}, L"[REG_SZ]"},
        // No terminating zero: the text stops at the data's end.
        {REG_SZ, Units(L"abc"), L"[REG_SZ]abc"},
        {REG_EXPAND_SZ, Units(std::wstring(L"%A%\0junk", 8)), L"[REG_EXPAND_SZ]%A%"},
        {REG_MULTI_SZ, Units(std::wstring(L"a\0b\0\0", 5)), L"[REG_MULTI_SZ]a,b"},
        {REG_MULTI_SZ, Units(std::wstring(L"x,y\0\0", 5)), L"[REG_MULTI_SZ]x,,y"},
        {REG_MULTI_SZ, Units(std::wstring(L"\0\0", 2)), L"[REG_MULTI_SZ]"},
        {REG_MULTI_SZ, Units(std::wstring(L"\0", 1)), L"[REG_MULTI_SZ]"},
        {REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, L"[REG_DWORD]-1"},
        {REG_DWORD, {5, 0, 0, 0}, L"[REG_DWORD]5"},
        {REG_BINARY, {0x0A, 0xFF}, L"[REG_BINARY]0AFF"},
        {REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, L"[REG_QWORD]0100000000000000"},
        {REG_BINARY, {}, L"[REG_BINARY]"},
        // Kept exactly, with the type code.
        {REG_NONE, {}, L"[REG_TYPE_0]"},
        {REG_NONE, {0x01, 0x02}, L"[REG_TYPE_0]0102"},
        {REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, L"[REG_TYPE_5]00000001"},
        {REG_DWORD, {1, 2}, L"[REG_TYPE_4]0102"},
        {42, {0xAB}, L"[REG_TYPE_42]AB"},
    };
    for (const auto& c : cases) {
        const RegistryValueData value(c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        EXPECT_EQ(c.text, value.ToText()) << c.text;
    }
    // "[REG_NONE]" is left for the missing marker, so a parsed "[REG_NONE]0102" is a marker and
    // writes back without its bytes.
    EXPECT_EQ(L"[REG_NONE]", RegistryValueData::CreateMissingMarker()->ToText());
    EXPECT_EQ(L"[REG_NONE]", RegistryValueData(L"[REG_NONE]0102").ToText());
}

// Only the type and bytes are compared after the round trip. The text must therefore keep every
// list exactly: leading or trailing commas in items, empty items, and a list lacking its final
// terminator.
TEST(RegistryValueDataTest, MultiStringsWithCommasAndEmptyItemsSurviveTheirText) {
    const std::wstring lists[] = {
        std::wstring(L"a\0,b\0\0", 6),        // an item that begins with a comma
        std::wstring(L"a,\0b\0\0", 6),        // one that ends with one
        std::wstring(L"a\0\0b\0\0", 6),       // an empty item inside the list
        std::wstring(L",\0,,\0\0", 6),        // items of commas only
        std::wstring(L"x,y\0z\0\0", 7),
        std::wstring(L"a\0b\0", 4),           // no list terminator
    };
    for (const std::wstring& list : lists) {
        const std::vector<BYTE> bytes = Units(list);
        const RegistryValueData value(REG_MULTI_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
        const RegistryValueData back(value.ToText());
        EXPECT_EQ(REG_MULTI_SZ, back.GetType()) << value.ToText();
        EXPECT_EQ(bytes, Bytes(back)) << value.ToText();
    }
}

// Reading ignores case and takes a non-hex character as zero, so 'G','1' is 0x01. Writing gives
// two upper-case digits.
TEST(RegistryValueDataTest, HexPairs) {
    EXPECT_EQ(0x0A, HexPairToByte(L'0', L'a'));
    EXPECT_EQ(0xFF, HexPairToByte(L'F', L'f'));
    EXPECT_EQ(0x01, HexPairToByte(L'G', L'1'));
    EXPECT_EQ(L"0A", ByteToHexPair(0x0A));
    EXPECT_EQ(L"FF", ByteToHexPair(0xFF));
}

// The entry value is a mode word, optionally followed by '=' and comma-separated names. For DATA,
// empty items are skipped and spaces are kept, and the empty name is appended once at the end,
// even for a bare "DATA". ALL_DATA and ALL_SUBKEY ignore any names. An unrecognized word gives
// Data mode with no names.
TEST(RegistryParameterTest, EntryValuesGiveModeAndValueNames) {
    using Names = std::vector<std::wstring>;
    const struct {
        const wchar_t* value;
        RegistryKeyMode mode;
        Names names;
    } cases[] = {
        {L"DATA=x,y", RegistryKeyModeData, {L"x", L"y", L""}},
        {L"data=,,x,", RegistryKeyModeData, {L"x", L""}},
        {L"DATA", RegistryKeyModeData, {L""}},
        {L"DATA= a ,b", RegistryKeyModeData, {L" a ", L"b", L""}},
        {L"ALL_DATA=ignored", RegistryKeyModeAllData, {}},
        {L"all_subkey", RegistryKeyModeAllSubKey, {}},
        {L"EVERYTHING=x", RegistryKeyModeData, {}},
    };
    for (const auto& c : cases) {
        const RegistryParameter parameter(L"HKEY_CURRENT_USER\\Software\\A", c.value);
        EXPECT_EQ(L"HKEY_CURRENT_USER\\Software\\A", parameter.GetKeyPath());
        EXPECT_EQ(c.mode, parameter.GetMode()) << c.value;
        EXPECT_EQ(c.names, parameter.GetValueNames()) << c.value;
    }
}

}  // namespace
}  // namespace velostra::test
