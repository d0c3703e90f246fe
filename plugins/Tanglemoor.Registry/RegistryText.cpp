/*
 * Implements the text pieces shared by key specs and value data: the type-name table, hex-pair
 * conversion, a three-state scanner for "[word]body" and locale-free upper-casing.
 */
#include "plugins/Tanglemoor.Registry/RegistryText.h"

namespace {

int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    // A character that is not a hex digit maps to 0, so the pair "G1" reads as 0x01 instead of
    // failing.
    return 0;
}

}  // namespace

const std::map<std::wstring, DWORD>& RegistryTypeNameTable() {
    // Function-local static: built once on the first call, and C++11 makes that initialization
    // thread-safe.
    static const std::map<std::wstring, DWORD> table = {
        {L"REG_SZ", REG_SZ},
        {L"REG_EXPAND_SZ", REG_EXPAND_SZ},
        {L"REG_BINARY", REG_BINARY},
        {L"REG_DWORD", REG_DWORD},
        {L"REG_LINK", REG_LINK},
        {L"REG_MULTI_SZ", REG_MULTI_SZ},
        {L"REG_RESOURCE_LIST", REG_RESOURCE_LIST},
        {L"REG_FULL_RESOURCE_DESCRIPTOR", REG_FULL_RESOURCE_DESCRIPTOR},
        {L"REG_RESOURCE_REQUIREMENTS_LIST", REG_RESOURCE_REQUIREMENTS_LIST},
        {L"REG_QWORD", REG_QWORD},
    };
    return table;
}

BYTE HexPairToByte(wchar_t high, wchar_t low) {
    return static_cast<BYTE>((HexDigitValue(high) << 4) | HexDigitValue(low));
}

std::wstring ByteToHexPair(BYTE value) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    // Example: 0xA7 >> 4 is 10, giving 'A', and 0xA7 & 0x0F is 7, so the result is "A7".
    return std::wstring{kDigits[value >> 4], kDigits[value & 0x0F]};
}

bool ScanBracketedText(const std::wstring& text, std::wstring& word, std::wstring& body) {
    enum class State { Before, Inside, After };
    State state = State::Before;
    std::wstring token;
    for (wchar_t c : text) {
        switch (state) {
        case State::Before:
            if (c == L'[') {
                // Text before the first '[' is discarded; inside the word a second '[' is just
                // another character.
                token.clear();
                state = State::Inside;
            } else {
                token += c;
            }
            break;
        case State::Inside:
            if (c == L']') {
                // Later ']' characters belong to the body: "[data]a]b" gives word "DATA" and body
                // "a]b".
                word = ToUpperAscii(token);
                token.clear();
                state = State::After;
            } else {
                token += c;
            }
            break;
        case State::After:
            token += c;
            break;
        }
    }
    // Text ending before a ']' ("DATA" or "[DATA") returns false and leaves both word and body as
    // they were.
    if (state != State::After) {
        return false;
    }
    body = token;
    return true;
}

std::wstring ToUpperAscii(const std::wstring& text) {
    std::wstring upper = text;
    for (wchar_t& c : upper) {
        // Characters outside 'a' to 'z' stay as they are, non-ASCII letters included.
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return upper;
}
