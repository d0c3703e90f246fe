/*
 * Checks FormatTemplate, which fills printf-style conversions from a list of typed values. It also
 * checks the two ways a template is looked up by key: FormatDictionaryText and
 * Exception::FormatText. Conversions without a matching value stay as written, and a missing key
 * or dictionary gives an empty text.
 */
#include <comdef.h>

#include <gtest/gtest.h>

#include "VelostraLibDictionary.h"
#include "foundation/ComApartmentGuard.h"
#include "plugins/support/Exception.h"
#include "plugins/support/FormatDictionaryText.h"

using VelostraCppLib::FormatArgument;
using VelostraCppLib::FormatTemplate;

namespace velostra::test {
namespace {

TEST(FormatTemplateTest, SubstitutesTypedValuesAndKeepsWhatHasNoValue) {
    const struct {
        const wchar_t* pattern;
        std::vector<FormatArgument> arguments;
        const wchar_t* expected;
    } cases[] = {
        {L"Cannot read %s.", {L"C:\\a b\\c.txt"}, L"Cannot read C:\\a b\\c.txt."},
        // More conversions than values: the rest stays as written.
        {L"%s and %s and %d", {L"x"}, L"x and %s and %d"},
        {L"%s", {}, L"%s"},
        {L"no conversions", {L"x", L"y"}, L"no conversions"},
        {L"%d%% of %u", {5, 7u}, L"5% of 7"},
        {L"[%5s|%-3d|%.2s]", {L"ab", 7, L"abc"}, L"[   ab|7  |ab]"},
        {L"%x %X %o %c", {255, 255, 8, static_cast<int>(L'Z')}, L"ff FF 10 Z"},
        {L"%ls %hs %I64d", {L"w", L"n", 1099511627776LL}, L"w n 1099511627776"},
        {L"%u", {-1}, L"4294967295"},
        // A value's own type decides: a number for %s, a text for %d.
        {L"%s/%d", {42, L"t"}, L"42/t"},
        // Conversions this formatter does not fill are text, never a read.
        {L"%n%p%f %s", {L"x"}, L"%n%p%f x"},
        {L"%%s %", {L"x"}, L"%s %"},
        {L"", {L"x"}, L""},
    };
    // Worked cases: %% becomes one percent sign, and width, left alignment and precision apply to
    // the value. %u of -1 prints 4294967295 as a 32-bit unsigned value, %I64d takes 2 to the 40th,
    // and a lone trailing percent sign stays.
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, FormatTemplate(c.pattern, c.arguments)) << c.pattern;
    }
}

// A width too large to honour is reported as a _com_error carrying E_INVALIDARG instead of being
// formatted.
TEST(FormatTemplateTest, AnAbsurdFieldWidthIsAnInvalidArgument) {
    try {
        FormatTemplate(L"%999999999s", {L"x"});
        FAIL() << "no error";
    } catch (const _com_error& e) {
        EXPECT_EQ(E_INVALIDARG, e.Error());
    }
}

class DictionaryTextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED))); }
    ComApartmentGuard com_;
};

TEST_F(DictionaryTextTest, TemplatesComeFromTheDictionary) {
    auto parameters = CreateDictionary({{L"CannotReadFile", L"Cannot read '%s' (%d)."}, {L"Label", L"100%% sure"}});
    EXPECT_EQ(L"Cannot read 'a.txt' (3).",
              VelostraCppLib::FormatDictionaryText(parameters.Get(), L"CannotReadFile", L"a.txt", 3));
    EXPECT_EQ(L"100% sure", VelostraCppLib::FormatDictionaryText(parameters.Get(), L"Label"));
    EXPECT_EQ(L"", VelostraCppLib::FormatDictionaryText(parameters.Get(), L"Missing", L"a.txt"));
    EXPECT_EQ(L"", VelostraCppLib::FormatDictionaryText(nullptr, L"Label"));
    // Lookups, including one of a missing key, leave the dictionary with its two entries.
    long count = 0;
    parameters->get_Count(&count);
    EXPECT_EQ(2, count);
}

TEST_F(DictionaryTextTest, AnExceptionTurnsIntoTextWhereItIsReported) {
    auto parameters = CreateDictionary({{L"CannotWriteFile", L"Cannot write %s into %s."}});
    VelostraCppLib::Exception thrown(L"CannotWriteFile", L"prefs.js");
    const VelostraCppLib::Exception copy(thrown);

    EXPECT_EQ(L"CannotWriteFile", copy.GetKey());
    EXPECT_EQ(1, copy.GetArgumentCount());
    // The exception holds one argument, so the template's second %s stays as written.
    EXPECT_EQ(L"Cannot write prefs.js into %s.", copy.FormatText(parameters.Get()));
    // A key that is not in the dictionary formats to an empty text.
    EXPECT_EQ(L"", VelostraCppLib::Exception(L"Unknown", L"x").FormatText(parameters.Get()));
}

}  // namespace
}  // namespace velostra::test
