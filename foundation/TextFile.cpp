#include "foundation/TextFile.h"

#include <windows.h>
#include <shlwapi.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <mutex>

#include "foundation/Exception.h"
#include "foundation/FileReplacement.h"
#include "foundation/StringUtil.h"
#include "foundation/ThrowIf.h"
#include "foundation/UniqueHandle.h"

namespace velostra {
namespace {

// From the first opened text file on, the process converts text through the
// user's default ANSI code page. Changing the locale is not thread-safe in the
// C runtime, so it happens exactly once.
void UseUserLocale() {
    static std::once_flag once;
    std::call_once(once, [] { std::setlocale(LC_ALL, ""); });
}

// Replacing a file that we may not write must fail at Open, as writing it in
// place would; a missing file is fine (it will be created).
void CheckWritable(const std::wstring& path) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ACCESS_DENIED) {
            throw AccessViolationException(L"TextFile::Open", path);
        }
    }
}

}  // namespace

TextFile::TextFile(const std::wstring& path) : path_(path) {}

TextFile::~TextFile() {
    if (stream_ == nullptr) {
        return;
    }
    // A replacing write abandoned by an exception must not replace the file
    // with half of its text.
    if (replacement_ && (failed_ || std::uncaught_exceptions() > uncaughtAtOpen_)) {
        Discard();
        return;
    }
    try {
        Close();
    } catch (...) {
    }
}

void TextFile::Open(int mode, int disposition, const std::wstring& encoding) {
    if (stream_ != nullptr) {
        Close();
    }
    std::wstring streamMode;
    if (mode == ModeRead) {
        streamMode = L"rt";
    } else if (disposition == DispositionAppend) {
        streamMode = L"at";
    } else {
        streamMode = L"wt";
    }
    if (!encoding.empty()) {
        streamMode += FormatPrintf(L",ccs=%s", encoding.c_str());
    }

    CreateDirectories();

    const bool replacing = mode != ModeRead && disposition != DispositionAppend;
    std::unique_ptr<FileReplacement> replacement;
    if (replacing) {
        CheckWritable(path_);
        replacement = std::make_unique<FileReplacement>(path_);
    }
    const std::wstring& openPath = replacement ? replacement->GetTemporaryPath() : path_;

    errno = 0;
    std::FILE* stream = ::_wfopen(openPath.c_str(), streamMode.c_str());
    if (stream == nullptr) {
        const int error = errno;
        if (error == EACCES) {
            throw AccessViolationException(L"TextFile::Open", path_);
        }
        if (error != ENOENT) {
            throw RuntimeException(L"TextFile::Open", L"_taccess", ::GetLastError());
        }
        // A missing file leaves the object closed whatever the disposition.
        throw NotFoundException(L"TextFile::Open", path_);
    }

    UseUserLocale();
    stream_ = stream;
    encoding_ = encoding;
    replacement_ = std::move(replacement);
    failed_ = false;
    uncaughtAtOpen_ = std::uncaught_exceptions();
}

void TextFile::Close() {
    if (stream_ == nullptr) {
        return;
    }
    if (replacement_) {
        if (failed_) {
            Discard();
            return;
        }
        Commit();
        return;
    }
    std::FILE* stream = stream_;
    stream_ = nullptr;
    const bool flushed = std::fclose(stream) == 0;
    if (!flushed && !failed_) {
        throw RuntimeException(L"TextFile::Close", FormatPrintf(L"fclose(%s)", path_.c_str()),
                               static_cast<std::uint32_t>(errno));
    }
}

void TextFile::Discard() noexcept {
    std::fclose(stream_);
    stream_ = nullptr;
    replacement_.reset();
}

void TextFile::Commit() {
    const std::unique_ptr<FileReplacement> replacement = std::move(replacement_);
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0) {
        throw RuntimeException(L"TextFile::Close", FormatPrintf(L"fclose(%s)", path_.c_str()),
                               static_cast<std::uint32_t>(errno));
    }
    const DWORD error = replacement->Commit();
    if (error != ERROR_SUCCESS) {
        ThrowWin32Error(L"TextFile::Close", error, FormatPrintf(L"MoveFileEx(%s)", path_.c_str()), path_);
    }
}

bool TextFile::Exists() const { return ::PathFileExistsW(path_.c_str()) != FALSE; }

void TextFile::CreateDirectories() {
    // Mostly the folder is there already: one look instead of one for each
    // folder on the path.
    const size_t last = path_.find_last_of(L'\\');
    if (last != std::wstring::npos) {
        const DWORD attributes = ::GetFileAttributesW(path_.substr(0, last + 1).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return;
        }
    }
    for (size_t slash = path_.find(L'\\'); slash != std::wstring::npos; slash = path_.find(L'\\', slash + 1)) {
        const std::wstring prefix = path_.substr(0, slash + 1);
        if (::PathFileExistsW(prefix.c_str())) {
            continue;
        }
        if (!::CreateDirectoryW(prefix.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_ALREADY_EXISTS) {
                continue;  // made meanwhile by another thread or process
            }
            if (error == ERROR_ACCESS_DENIED) {
                throw AccessViolationException(L"TextFile::CreateDirectories", prefix);
            }
            throw RuntimeException(L"TextFile::CreateDirectories",
                                   FormatPrintf(L"CreateDirectory(%s)", prefix.c_str()), error);
        }
    }
}

std::wstring TextFile::ReadIfExists(const std::wstring& path) {
    TextFile file(path);
    if (!file.Exists()) {
        return std::wstring();
    }
    file.Open(ModeRead, DispositionMustExist);
    std::wstring text = file.ReadToEnd();
    file.Close();
    return text;
}

std::wstring TextFile::ReadToEnd() {
    std::wstring text;
    if (stream_ == nullptr) {
        return text;
    }
    for (wint_t c = std::fgetwc(stream_); c != WEOF; c = std::fgetwc(stream_)) {
        text.push_back(static_cast<wchar_t>(c));
    }
    return text;
}

std::wstring TextFile::ReadLine() {
    std::wstring line;
    if (stream_ == nullptr) {
        return line;
    }
    for (wint_t c = std::fgetwc(stream_); c != WEOF && c != L'\n'; c = std::fgetwc(stream_)) {
        line.push_back(static_cast<wchar_t>(c));
    }
    return line;
}

bool TextFile::HasMoreData() { return stream_ != nullptr && !std::feof(stream_); }

void TextFile::Write(const std::wstring& text) {
    if (stream_ == nullptr) {
        throw RuntimeException(L"TextFile::Write", FormatPrintf(L"fputws(%s)", path_.c_str()),
                               ERROR_INVALID_HANDLE);
    }
    if (text.empty()) {
        return;
    }
    // Without an encoding the stream converts through the locale's code page,
    // which stops at the first character it has no byte for. Check first, so
    // that nothing of the text is written when any of it cannot be.
    if (encoding_.empty() && std::wcstombs(nullptr, text.c_str(), 0) == static_cast<size_t>(-1)) {
        failed_ = true;
        throw InvalidFormatException(
            L"TextFile::Write",
            FormatPrintf(L"%s: the text has characters that the file's code page cannot represent",
                         path_.c_str()));
    }
    errno = 0;
    if (std::fputws(text.c_str(), stream_) < 0 || std::ferror(stream_)) {
        const int error = errno;
        failed_ = true;
        throw RuntimeException(L"TextFile::Write", FormatPrintf(L"fputws(%s)", path_.c_str()),
                               static_cast<std::uint32_t>(error));
    }
}

void TextFile::WriteLine(const std::wstring& text) { Write(text + L"\n"); }

}  // namespace velostra
