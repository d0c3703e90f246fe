/*
 * Builds each exception's finished message once, in its constructor. Every derived constructor
 * formats its own detail text with FormatPrintf and passes it to Exception, which puts the
 * throwing location and ": " in front. The typed fields (code, target, user, milliseconds) are
 * kept beside the text, so catch sites can act on them without parsing the message. Only
 * RuntimeException asks the system for text, through SystemMessageText.
 */
#include "foundation/Exception.h"

#include <windows.h>

#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

namespace velostra {
namespace {

// The system's text for a code, without the line break that system texts end
// with, so that it reads well inside a log line or a message box.
std::wstring SystemMessageText(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate buffer itself. owner takes it
    // before the first return, so both the early return and the normal return leave the buffer to
    // owner.
    UniqueLocalMemory owner(buffer);
    // A zero length means the system has no text for the code. The message then carries only the
    // bracketed code and operation.
    if (length == 0 || buffer == nullptr) {
        return std::wstring();
    }
    std::wstring text(buffer, length);
    // Every trailing CR and LF is stripped, however many there are, so the bracketed code and the
    // system text stay on one log line.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

Exception::Exception(const std::wstring& where, const std::wstring& what)
    : message_(where + L": " + what) {}

// Example: code 5 with operation L"CreateFile" gives "[0x5 CreateFile]", followed directly by the
// system text for 5 (nothing when there is none), all after "<where>: ".
RuntimeException::RuntimeException(const std::wstring& where, const std::wstring& operation,
                                   std::uint32_t code)
    : Exception(where, FormatPrintf(L"[0x%x %s]", code, operation.c_str()) + SystemMessageText(code)),
      code_(code) {}

AccessViolationException::AccessViolationException(const std::wstring& where, const std::wstring& target)
    : Exception(where, FormatPrintf(L"Permission denied '%s'", target.c_str())), target_(target) {}

AuthenticationFailureException::AuthenticationFailureException(const std::wstring& where,
                                                               const std::wstring& target,
                                                               const std::wstring& user)
    : Exception(where, FormatPrintf(L"Cannot authenticate '%s' from '%s'", target.c_str(), user.c_str())),
      target_(target),
      user_(user) {}

InvalidFormatException::InvalidFormatException(const std::wstring& where, const std::wstring& detail)
    : Exception(where, FormatPrintf(L"Invalid format '%s'", detail.c_str())) {}

LinkConnectionException::LinkConnectionException(const std::wstring& where, const std::wstring& target)
    : Exception(where, FormatPrintf(L"Cannot establish a connection of '%s'", target.c_str())),
      target_(target) {}

NotFoundException::NotFoundException(const std::wstring& where, const std::wstring& target)
    : Exception(where, FormatPrintf(L"Not found '%s'", target.c_str())), target_(target) {}

NotSupportedFormatException::NotSupportedFormatException(const std::wstring& where,
                                                         const std::wstring& target)
    : Exception(where, FormatPrintf(L"Not supported format '%s'", target.c_str())), target_(target) {}

// Example: what L"Wait" with 3000 gives "Operation Timeout - 3000 msec [Wait]".
TimeoutException::TimeoutException(const std::wstring& where, const std::wstring& what,
                                   std::int32_t milliseconds)
    : Exception(where, FormatPrintf(L"Operation Timeout - %d msec [%s]", milliseconds, what.c_str())),
      milliseconds_(milliseconds) {}

}  // namespace velostra
