/*
 * Test helpers that write XML text as UTF-8 config files in scratch folders, build such files from
 * fixtures by plain text substitution, and report what the process error log gained during a test.
 * FixtureConfig reads the fixture bytes, widens them with FromUtf8, substitutes each key, and
 * hands the text to WriteConfig, which narrows it again with ToUtf8 before writing. ErrorLogWatch
 * records the log size once and compares against it later.
 */
#include "ConfigTestSupport.h"

#include <cstdio>

#include "TestPaths.h"
#include "foundation/VelostraProfile.h"

namespace velostra::test {

namespace {

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    // The first call only measures the UTF-8 length in bytes; the second fills a string of exactly
    // that size.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

std::wstring FromUtf8(const std::string& bytes) {
    if (bytes.empty()) {
        return std::wstring();
    }
    // The same two passes: measure the UTF-16 length, then convert into a buffer of that size.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
    return text;
}

}  // namespace

std::wstring WriteConfig(const std::wstring& scratchName, const std::wstring& xml) {
    const std::wstring path = ScratchDir(scratchName) + L"\\config.xml";
    // "wb" truncates any earlier config.xml, so loops that reuse one scratch name load the text of
    // their current iteration.
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot write the scratch configuration";
        // The path is still returned after the non-fatal failure, so the caller's Load goes on and
        // reports its own error.
        return path;
    }
    const std::string bytes = ToUtf8(xml);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return path;
}

std::wstring FixtureConfig(const std::wstring& fixture, const std::map<std::wstring, std::wstring>& replacements) {
    std::wstring text = FromUtf8(ReadBytes(FixturePath(L"config\\" + fixture)));
    if (text.empty()) {
        // This failure is non-fatal; the empty text is still substituted and written.
        ADD_FAILURE() << "missing fixture";
    }
    for (const auto& [key, value] : replacements) {
        // Searching resumes after the inserted value, so a value that contains its own key is not
        // replaced again and the loop ends.
        for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key, at + value.size())) {
            text.replace(at, key.size(), value);
        }
    }
    // For "v12-general.xml" the scratch name is "config-v12-general"; with no dot, npos keeps the
    // whole name.
    const size_t dot = fixture.rfind(L'.');
    return WriteConfig(L"config-" + fixture.substr(0, dot), text);
}

// start_ is the log size in bytes at construction; NewText returns only the bytes beyond it, or an
// empty string if the log has not grown past that size.
ErrorLogWatch::ErrorLogWatch() : start_(ReadBytes(VelostraProfile::GetErrorLogPath()).size()) {}

std::string ErrorLogWatch::NewText() const {
    const std::string text = ReadBytes(VelostraProfile::GetErrorLogPath());
    return text.size() > start_ ? text.substr(start_) : std::string();
}

}  // namespace velostra::test
