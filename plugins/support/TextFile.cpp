/*
 * Wraps a C runtime FILE stream over one path. TryOpen first closes any earlier stream, checks
 * access and builds a text-mode open string, then opens the file shared. ReadLine and WriteLine
 * work on that stream line by line, and Close flushes it and reports whether everything written
 * reached the file.
 */
#include "plugins/support/TextFile.h"

#include <windows.h>
#include <io.h>
#include <share.h>

#include <cerrno>
#include <clocale>
#include <cwchar>

namespace VelostraCppLib {

namespace {

constexpr int kWriteAccess = 2;
constexpr int kReadAccess = 4;

}  // namespace

TextFile::TextFile(const std::wstring& path) : path_(path) {
    std::setlocale(LC_ALL, "");
}

TextFile::~TextFile() {
    Close();
}

bool TextFile::TryOpen(int mode, bool truncate, const wchar_t* encoding) {
    Close();
    std::wstring streamMode;
    if (mode == ModeWrite) {
        // Only a permission refusal stops here; a missing file goes on, so writing creates it and
        // reading fails at the open.
        if (_waccess(path_.c_str(), kWriteAccess) != 0 && errno == EACCES) {
            return false;
        }
        streamMode = truncate ? L"wt" : L"at";
    } else {
        if (_waccess(path_.c_str(), kReadAccess) != 0 && errno == EACCES) {
            return false;
        }
        streamMode = L"rt";
    }
    if (encoding != nullptr) {
        // With encoding L"UTF-8" and truncate, the mode becomes "wt,ccs=UTF-8" and the runtime
        // converts the wide text to that encoding.
        streamMode += L",ccs=";
        streamMode += encoding;
    }
    // _SH_DENYNO lets other processes read and write the file while it is open.
    stream_ = _wfsopen(path_.c_str(), streamMode.c_str(), _SH_DENYNO);
    open_ = stream_ != nullptr;
    return open_;
}

bool TextFile::Close() {
    bool written = true;
    if (stream_ != nullptr) {
        // The flush comes before the close so a buffered write error is still seen, and a failed
        // close also turns the result false.
        written = std::fflush(stream_) == 0 && !std::ferror(stream_);
        written = std::fclose(stream_) == 0 && written;
        stream_ = nullptr;
    }
    open_ = false;
    return written;
}

bool TextFile::Exists() const {
    return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring TextFile::ReadLine() {
    std::wstring line;
    if (stream_ == nullptr) {
        return line;
    }
    for (;;) {
        const wint_t c = std::fgetwc(stream_);
        // Stopping at WEOF returns a last line that has no line feed; a read error looks the same
        // as the end.
        if (c == WEOF || c == L'\n') {
            break;
        }
        line += static_cast<wchar_t>(c);
    }
    return line;
}

bool TextFile::HasMoreData() {
    // feof is set only after a read reaches the end, so when the file ends with a line feed the
    // next ReadLine returns an empty text.
    return stream_ != nullptr && !std::feof(stream_);
}

void TextFile::WriteLine(const std::wstring& text) {
    if (stream_ == nullptr) {
        return;
    }
    std::fputws(text.c_str(), stream_);
    std::fputws(L"\n", stream_);
}

}  // namespace VelostraCppLib
