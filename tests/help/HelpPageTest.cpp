// The help page as it ships beside the programs: a copy of the page in the
// sources, a plain page that loads nothing from anywhere, and an explanation
// for every exit code the two restore programs can end with, taken from the
// programs' own headers so that a new code cannot go unexplained.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestPaths.h"

namespace velostra::test {
namespace {

std::wstring PagePath() { return ProgramDir() + L"\\Help\\help.htm"; }

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// A header of the sources, relative to the repository, with forward slashes.
std::string SourceHeader(const std::string& relative) {
    std::wstring path = SourceDir() + L"\\" + Widen(relative);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return ReadBytes(path);
}

// The integer that `name = <integer>` gives in the header or in a header it
// includes (directly or further down).
std::optional<int> LookUpConstant(const std::string& header, const std::string& name, int depth = 0) {
    std::smatch match;
    const std::regex assignment("\\b" + name + "\\s*=\\s*(-?[0-9]+)");
    if (std::regex_search(header, match, assignment)) {
        return std::stoi(match[1].str());
    }
    if (depth > 4) {
        return std::nullopt;
    }
    static const std::regex include("#include\\s+\"([^\"]+)\"");
    for (std::sregex_iterator it(header.begin(), header.end(), include), end; it != end; ++it) {
        const std::string included = SourceHeader((*it)[1].str());
        if (const auto value = LookUpConstant(included, name, depth + 1)) {
            return value;
        }
    }
    return std::nullopt;
}

// The values of the enumerators of `enum <name>` in a header of the sources.
std::set<int> EnumValues(const std::string& relativeHeader, const std::string& enumName) {
    const std::string header = SourceHeader(relativeHeader);
    std::smatch body;
    if (!std::regex_search(header, body, std::regex("enum\\s+" + enumName + "\\b[^{]*\\{([^}]*)\\}"))) {
        ADD_FAILURE() << "no enum " << enumName << " in " << relativeHeader;
        return {};
    }
    const std::string list = std::regex_replace(body[1].str(), std::regex("//[^\n]*"), "");
    std::set<int> values;
    int next = 0;
    static const std::regex enumerator("\\s*([A-Za-z_][A-Za-z_0-9]*)\\s*(?:=\\s*([^,]+?))?\\s*(?:,|$)");
    for (std::sregex_iterator it(list.begin(), list.end(), enumerator), end; it != end; ++it) {
        const std::string value = (*it)[2].str();
        if (!value.empty()) {
            if (std::regex_match(value, std::regex("-?[0-9]+"))) {
                next = std::stoi(value);
            } else if (const auto constant = LookUpConstant(header, value)) {
                next = *constant;
            } else {
                ADD_FAILURE() << "cannot work out " << (*it)[1].str() << " = " << value;
                continue;
            }
        }
        values.insert(next++);
    }
    return values;
}

// The first two cells of every row of the page's table with this id: exit
// code -> explanation.
std::map<int, std::string> TableRows(const std::string& page, const std::string& tableId) {
    std::map<int, std::string> rows;
    const size_t start = page.find("<table id=\"" + tableId + "\">");
    const size_t end = page.find("</table>", start);
    if (start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no table " << tableId;
        return rows;
    }
    const std::string table = page.substr(start, end - start);
    static const std::regex row("<tr><td>(-?[0-9]+)</td><td>([\\s\\S]*?)</td></tr>");
    for (std::sregex_iterator it(table.begin(), table.end(), row), last; it != last; ++it) {
        EXPECT_TRUE(rows.emplace(std::stoi((*it)[1].str()), (*it)[2].str()).second)
            << tableId << " explains " << (*it)[1].str() << " twice";
    }
    return rows;
}

std::string Codes(const std::set<int>& codes) {
    std::string text;
    for (int code : codes) {
        text += std::to_string(code) + " ";
    }
    return text;
}

// Every code of the program has its row with an explanation, and the table
// explains no code the program does not have.
void ExpectExplained(const std::map<int, std::string>& rows, const std::set<int>& codes) {
    std::set<int> documented;
    for (const auto& [code, explanation] : rows) {
        documented.insert(code);
        EXPECT_FALSE(std::regex_match(explanation, std::regex("\\s*"))) << code << " has no explanation";
    }
    EXPECT_EQ(Codes(codes), Codes(documented));
}

class HelpPage : public ::testing::Test {
protected:
    void SetUp() override {
        const auto bytes = TryReadBytes(PagePath());
        ASSERT_TRUE(bytes.has_value()) << "no help page beside the programs";
        page_ = *bytes;
    }

    std::string page_;
};

TEST_F(HelpPage, IsTheSourcesPageBesideThePrograms) {
    EXPECT_TRUE(ReadBytes(SourceDir() + L"\\help\\help.htm") == page_)
        << "the program folder holds another help page than the sources";
}

TEST_F(HelpPage, IsOneUtf8PageThatLoadsNothingAndRunsNothing) {
    EXPECT_NE(0, ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, page_.data(), static_cast<int>(page_.size()),
                                       nullptr, 0));
    const std::string lower = Lower(page_);
    EXPECT_NE(std::string::npos, lower.find("<meta charset=\"utf-8\">"));
    for (const char* forbidden : {"<script", "javascript:", "://", "<link", "<img", "<iframe", "<object", "@import"}) {
        EXPECT_EQ(std::string::npos, lower.find(forbidden)) << forbidden;
    }
}

TEST_F(HelpPage, ExplainsEveryExitCodeOfTheConsole) {
    const std::set<int> codes = EnumValues("console/ConsoleExitCode.h", "ConsoleExitCode");
    ExpectExplained(TableRows(page_, "console-exit-codes"), codes);
}

TEST_F(HelpPage, ExplainsEveryExitCodeOfTheRestoreProgram) {
    const std::set<int> codes = EnumValues("processor/RestoreDialogModel.h", "RestoreExitCode");
    ExpectExplained(TableRows(page_, "restore-exit-codes"), codes);
}

}  // namespace
}  // namespace velostra::test
