#include <gtest/gtest.h>
#include <windows.h>

#include "console/ConsoleOutput.h"

using velostra::ui::console::EncodeForRedirectedOutput;

// A character the code page cannot show becomes one replacement character;
// what follows it is still written.
TEST(ConsoleOutput, RedirectedTextKeepsEverythingAfterAnUnshowableCharacter) {
    struct Case {
        UINT codePage;
        std::wstring text;
        std::string expected;
    };
    const Case cases[] = {
        {1252, L"* Desktop -> Succeeded", "* Desktop -> Succeeded"},
        {1252, L"caf\u00e9 \u65e5\u672c tail", "caf\xe9 ?? tail"},
        {932, L"\u65e5\u672c \u00e9 tail", "\x93\xfa\x96\x7b ? tail"},
        {CP_UTF8, L"\u65e5 \u00e9", "\xe6\x97\xa5 \xc3\xa9"},
        {1252, L"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, EncodeForRedirectedOutput(c.text, c.codePage)) << c.codePage;
    }
}
