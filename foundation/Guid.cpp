/*
 * Wraps a GUID value, converts it to and from text with the RPC runtime, and compares values
 * through the upper-case text form.
 */
#include "foundation/Guid.h"

#include <rpc.h>

#include "foundation/StringUtil.h"

namespace velostra {

Guid::Guid() : value_(GUID_NULL) {}

Guid::Guid(const GUID& value) : value_(value) {}

GUID Guid::Parse(const std::wstring& text) {
    // Every brace is removed, not only a leading and a trailing one, and then blanks at both ends,
    // so " {…} " reaches UuidFromStringW as bare digits and dashes.
    std::wstring bare = Trim(ReplaceAll(ReplaceAll(text, L"{", L""), L"}", L""));
    GUID value = GUID_NULL;
    if (::UuidFromStringW(reinterpret_cast<RPC_WSTR>(&bare[0]), &value) != RPC_S_OK) {
        return GUID_NULL;
    }
    return value;
}

GUID Guid::Create() {
    GUID value = GUID_NULL;
    ::UuidCreate(&value);
    return value;
}

std::wstring Guid::ToString() const {
    return FormatPrintf(L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                        static_cast<unsigned>(value_.Data1), value_.Data2, value_.Data3,
                        value_.Data4[0], value_.Data4[1], value_.Data4[2], value_.Data4[3],
                        value_.Data4[4], value_.Data4[5], value_.Data4[6], value_.Data4[7]);
}

// Equal values always give equal text, because ToString fixes both the digit count and the case.
bool Guid::operator==(const Guid& other) const { return ToString() == other.ToString(); }

bool Guid::operator<(const Guid& other) const { return ToString() < other.ToString(); }

}  // namespace velostra
