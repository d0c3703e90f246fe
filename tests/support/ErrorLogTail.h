/*
 * Records the error log's size when constructed and later reads only the bytes appended since
 * then, converting them from the ANSI code page to wide text. Entries splits that text into lines
 * and keeps those starting with ": ", without the prefix, while Contains searches the whole new
 * text. The file is reread on every call, so a later call also sees entries written after an
 * earlier one.
 */
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/VelostraProfile.h"

namespace velostra::test {

// What the process's error log received since this object was made. The log
// is written in the ANSI code page; it is read back the same way.
class ErrorLogTail {
public:
    // start_ is declared after path_, so FileSize already sees the path. A log that does not exist
    // yet counts as size 0, making everything it later receives new.
    ErrorLogTail() : path_(VelostraProfile::GetErrorLogPath()), start_(FileSize()) {}

    // Each new entry's text after the timestamp line's ": ".
    std::vector<std::wstring> Entries() const {
        std::vector<std::wstring> entries;
        const std::wstring text = NewText();
        size_t position = 0;
        while (position < text.size()) {
            size_t end = text.find(L'\n', position);
            if (end == std::wstring::npos) {
                end = text.size();
            }
            std::wstring line = text.substr(position, end - position);
            // For CRLF text the trailing \r is dropped so it does not end up in an entry.
            if (!line.empty() && line.back() == L'\r') {
                line.pop_back();
            }
            // A line ": <X> y" yields the entry "<X> y". Lines without the prefix, such as
            // timestamps, are skipped.
            if (line.compare(0, 2, L": ") == 0) {
                entries.push_back(line.substr(2));
            }
            position = end + 1;
        }
        return entries;
    }

    std::wstring NewText() const {
        std::string bytes;
        if (FILE* file = _wfopen(path_.c_str(), L"rb")) {
            _fseeki64(file, static_cast<long long>(start_), SEEK_SET);
            char buffer[4096];
            size_t read = 0;
            while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0) {
                bytes.append(buffer, read);
            }
            fclose(file);
        }
        if (bytes.empty()) {
            return std::wstring();
        }
        // The first call measures the wide length and the second converts. Empty input returns
        // early, because a zero length would make the conversion fail.
        const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        std::wstring text(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
        return text;
    }

    bool Contains(const std::wstring& text) const { return NewText().find(text) != std::wstring::npos; }

private:
    unsigned long long FileSize() const {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) {
            return 0;
        }
        return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    std::wstring path_;
    unsigned long long start_;
};

}  // namespace velostra::test
