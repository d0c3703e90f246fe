#pragma once
#include <string>

namespace velostra {

class TextFile;

// The process-wide error log error.txt in the configuration root. Each entry
// is a timestamp line followed by ": <text>". The file is opened, written and
// closed for every entry. These functions never throw: an entry that cannot be
// written is lost, and only that entry.
namespace ErrorLog {

// "<context> message"; context is "Class::Method".
void Write(const std::wstring& context, const std::wstring& message) noexcept;
// "<context> message (lResult:<result>)".
void WriteWithResult(const std::wstring& context, const std::wstring& message, long result) noexcept;
// The message unchanged.
void WriteMessage(const std::wstring& message) noexcept;
// The error being handled, whatever its family, as "<where>: Exception
// occured. [<message>]", "<where>: COM error occured. [HRESULT:<code>]" or
// "<where>: unexpected exception.". Only inside a catch block.
void WriteCurrentError(const std::wstring& where) noexcept;
// Writes one entry to file (the functions above use the process's log file).
void Append(TextFile& file, const std::wstring& text) noexcept;

}  // namespace ErrorLog
}  // namespace velostra
