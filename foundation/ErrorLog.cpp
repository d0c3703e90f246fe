#include "foundation/ErrorLog.h"

#include <windows.h>
#include <comdef.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/TextFile.h"
#include "foundation/VelostraProfile.h"

namespace velostra {
namespace ErrorLog {
namespace {

std::mutex& LogLock() {
    static std::mutex lock;
    return lock;
}

// The log file of the process; its path is taken once, by the first entry
// that can find it out. Called under the log lock.
TextFile* ProcessLog() {
    static std::unique_ptr<TextFile> file;
    if (!file) {
        file.reset(new TextFile(VelostraProfile::GetErrorLogPath()));
    }
    return file.get();
}

// asctime form, 24 characters and a line feed.
std::wstring Timestamp() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    const char* text = local != nullptr ? std::asctime(local) : nullptr;
    std::wstring stamp;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        stamp.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    }
    return stamp;
}

// Characters that the log's code page has no bytes for become '?', so that an
// entry naming such a file still gets written.
std::wstring Representable(const std::wstring& text) {
    std::wstring result;
    result.reserve(text.size());
    char bytes[MB_LEN_MAX > 16 ? MB_LEN_MAX : 16];
    for (wchar_t c : text) {
        result.push_back(std::wctomb(bytes, c) < 0 ? L'?' : c);
    }
    return result;
}

// One entry: open, write, close. The file is closed again even when the
// write fails.
void WriteEntry(TextFile& file, const std::wstring& text) {
    file.Open(TextFile::ModeWrite, TextFile::DispositionAppend);
    try {
        // After the open: that is when the process takes the user's code page.
        file.WriteLine(Representable(FormatPrintf(L"%s: %s", Timestamp().c_str(), text.c_str())));
    } catch (...) {
        try {
            file.Close();
        } catch (...) {
        }
        throw;
    }
    file.Close();
}

void AppendToProcessLog(const std::wstring& text) noexcept {
    try {
        std::lock_guard<std::mutex> guard(LogLock());
        WriteEntry(*ProcessLog(), text);
    } catch (...) {
        // The log cannot be written: this entry is lost, the caller goes on.
    }
}

}  // namespace

void Append(TextFile& file, const std::wstring& text) noexcept {
    try {
        std::lock_guard<std::mutex> guard(LogLock());
        WriteEntry(file, text);
    } catch (...) {
    }
}

void Write(const std::wstring& context, const std::wstring& message) noexcept {
    try {
        AppendToProcessLog(FormatPrintf(L"<%s> %s", context.c_str(), message.c_str()));
    } catch (...) {
    }
}

void WriteWithResult(const std::wstring& context, const std::wstring& message, long result) noexcept {
    try {
        AppendToProcessLog(
            FormatPrintf(L"<%s> %s (lResult:%d)", context.c_str(), message.c_str(), static_cast<int>(result)));
    } catch (...) {
    }
}

void WriteMessage(const std::wstring& message) noexcept { AppendToProcessLog(message); }

void WriteCurrentError(const std::wstring& where) noexcept {
    try {
        try {
            throw;
        } catch (const Exception& e) {
            WriteMessage(FormatPrintf(L"%s: Exception occured. [%s]", where.c_str(), e.GetMessageText().c_str()));
        } catch (const _com_error& e) {
            WriteMessage(FormatPrintf(L"%s: COM error occured. [HRESULT:%d]", where.c_str(), e.Error()));
        } catch (const std::exception& e) {
            WriteMessage(
                FormatPrintf(L"%s: Exception occured. [%s]", where.c_str(), ToWideString(e.what()).c_str()));
        } catch (...) {
            WriteMessage(where + L": unexpected exception.");
        }
    } catch (...) {
        // Formatting the entry failed (out of memory): the entry is lost.
    }
}

}  // namespace ErrorLog
}  // namespace velostra
