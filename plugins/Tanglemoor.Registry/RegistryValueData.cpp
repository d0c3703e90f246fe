/*
 * Converts registry values between type-and-bytes and the "[TYPE]data" text form. Parsing tries
 * the "REG_TYPE_<code>" hex form first, then the named types, whose bodies ParseBody encodes by
 * type; an unknown word or unbracketed text leaves the value flagged missing. Formatting writes
 * "[REG_NONE]" for the marker, otherwise the named form when TryFormatNamed accepts it, otherwise
 * the typed hex form.
 */
#include "plugins/Tanglemoor.Registry/RegistryValueData.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "plugins/Tanglemoor.Registry/RegistryText.h"

namespace {

constexpr wchar_t kMissingWord[] = L"REG_NONE";
// "[REG_TYPE_<code>]<hex>": any type, any bytes.
constexpr wchar_t kTypedHexPrefix[] = L"REG_TYPE_";

std::vector<BYTE> ToBytes(const std::wstring& units) {
    // Copies the UTF-16 units as raw bytes in memory order: L"AB" gives 4 bytes.
    std::vector<BYTE> bytes(units.size() * sizeof(wchar_t));
    if (!units.empty()) {
        std::memcpy(bytes.data(), units.data(), bytes.size());
    }
    return bytes;
}

std::vector<BYTE> ParseHex(const std::wstring& body) {
    // An odd trailing digit is dropped: "ABC" gives the single byte 0xAB.
    std::vector<BYTE> bytes(body.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = HexPairToByte(body[2 * i], body[2 * i + 1]);
    }
    return bytes;
}

std::wstring FormatHex(const BYTE* data, DWORD size) {
    std::wstring text;
    text.reserve(size * 2);
    for (DWORD i = 0; i < size; ++i) {
        text += ByteToHexPair(data[i]);
    }
    return text;
}

// Items separated by single commas; ",," is a comma inside an item.
std::vector<BYTE> ParseMultiString(const std::wstring& body) {
    // Example: "a,,b,c" gives the units a , b \0 c \0 \0, that is, the items "a,b" and "c"; an
    // empty body gives only the two terminators.
    std::wstring units;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != L',') {
            units += body[i];
        } else if (i + 1 < body.size() && body[i + 1] == L',') {
            units += L',';
            ++i;
        } else {
            units += L'\0';
        }
    }
    units += L'\0';  // the last item's end
    units += L'\0';  // the list's end
    return ToBytes(units);
}

// True when "[REG_TYPE_<digits>]" names a type code that fits 32 bits.
bool ParseTypedHexWord(const std::wstring& word, DWORD& type) {
    const size_t prefix = std::wcslen(kTypedHexPrefix);
    // At most ten digits follow the prefix, so the 64-bit sum cannot overflow before the 32-bit
    // check; "REG_TYPE_4294967296" passes this test and fails that check.
    if (word.compare(0, prefix, kTypedHexPrefix) != 0 || word.size() == prefix || word.size() > prefix + 10) {
        return false;
    }
    unsigned long long code = 0;
    for (size_t i = prefix; i < word.size(); ++i) {
        if (word[i] < L'0' || word[i] > L'9') {
            return false;
        }
        code = code * 10 + static_cast<unsigned>(word[i] - L'0');
    }
    if (code > 0xFFFFFFFFull) {
        return false;
    }
    type = static_cast<DWORD>(code);
    return true;
}

bool IsAllZero(const BYTE* data, DWORD size) {
    for (DWORD i = 0; i < size; ++i) {
        if (data[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

RegistryValueData::RegistryValueData(DWORD type, const BYTE* bytes, DWORD size) : type_(type) {
    SetData(bytes, size);
}

RegistryValueData::RegistryValueData(const std::wstring& text) {
    RegistryTypeNameTable();
    // Only a recognized word below clears this flag; an unknown bracketed word still has its body
    // parsed as hex pairs, but the value remains the marker.
    missing_ = true;
    std::wstring word;
    std::wstring body;
    if (!ScanBracketedText(text, word, body)) {
        SetData(nullptr, 0);
        return;
    }
    DWORD type = REG_NONE;
    // The typed form is checked before the table, so "[REG_TYPE_1]" carries raw hex bytes even
    // though the table also names that type.
    if (ParseTypedHexWord(word, type)) {
        type_ = type;
        missing_ = false;
        const std::vector<BYTE> bytes = ParseHex(body);
        SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
        return;
    }
    const auto& table = RegistryTypeNameTable();
    const auto found = table.find(word);
    if (found != table.end()) {
        type_ = found->second;
        missing_ = false;
    }
    // Also reached for unknown words; with type_ still REG_NONE the body takes ParseBody's hex
    // default.
    ParseBody(body);
}

std::unique_ptr<RegistryValueData> RegistryValueData::CreateMissingMarker() {
    // Uses new because the default constructor is private and make_unique cannot reach it.
    std::unique_ptr<RegistryValueData> marker(new RegistryValueData());
    marker->missing_ = true;
    marker->SetData(nullptr, 0);
    return marker;
}

bool RegistryValueData::NamesNoneType(const std::wstring& text) {
    std::wstring word;
    std::wstring body;
    return ScanBracketedText(text, word, body) && word == kMissingWord;
}

void RegistryValueData::SetData(const BYTE* bytes, DWORD size) {
    // At least one byte is allocated, so GetData is never null even when size is 0.
    data_.reset(new BYTE[size > 0 ? size : 1]);
    size_ = size;
    if (size > 0 && bytes != nullptr) {
        std::memcpy(data_.get(), bytes, size);
    }
}

void RegistryValueData::ParseBody(const std::wstring& body) {
    std::vector<BYTE> bytes;
    switch (type_) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // The body plus one null unit: "ab" gives 6 bytes.
        bytes = ToBytes(body + L'\0');
        break;
    case REG_MULTI_SZ:
        bytes = ParseMultiString(body);
        break;
    case REG_DWORD: {
        // wcstol clamps at the 32-bit limits, as the stored format expects.
        const long value = std::wcstol(body.c_str(), nullptr, 10);
        // Negative text wraps to its two's-complement bits: "-1" gives FF FF FF FF.
        const DWORD bits = static_cast<DWORD>(value);
        // Low byte first, the little-endian layout of REG_DWORD.
        bytes = {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits >> 16),
                 static_cast<BYTE>(bits >> 24)};
        break;
    }
    default:
        bytes = ParseHex(body);
        break;
    }
    SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool RegistryValueData::TryFormatNamed(std::wstring& text) const {
    const auto& table = RegistryTypeNameTable();
    const wchar_t* name = nullptr;
    for (const auto& row : table) {
        if (row.second == type_) {
            name = row.first.c_str();
            break;
        }
    }
    if (name == nullptr) {
        return false;
    }
    std::wstring body;
    const BYTE* data = data_.get();
    switch (type_) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // Up to the first zero unit, and never past the data.
        const size_t units = size_ / sizeof(wchar_t);
        const wchar_t* chars = reinterpret_cast<const wchar_t*>(data);
        size_t length = 0;
        while (length < units && chars[length] != L'\0') {
            ++length;
        }
        body.assign(chars, length);
        break;
    }
    case REG_MULTI_SZ: {
        // Up to four zero bytes leave the switch with an empty body and skip the re-parse check
        // below.
        if (size_ <= 4 && IsAllZero(data, size_)) {
            break;  // an empty list
        }
        if (size_ >= 5) {
            // Stops before the last four bytes, the two closing null units: the 10 bytes of
            // "a\0b\0\0" give "a,b"; memcpy reads units that may be unaligned.
            for (DWORD offset = 0; offset + 4 < size_; offset += 2) {
                wchar_t unit;
                std::memcpy(&unit, data + offset, sizeof(unit));
                if (unit == L',') {
                    body += L",,";
                } else if (unit == L'\0') {
                    body += L',';
                } else {
                    body += unit;
                }
            }
        }
        // Items that begin with a comma, empty items and lists without their
        // terminators do not survive this form.
        const std::vector<BYTE> reparsed = ParseMultiString(body);
        // The body is parsed back and compared byte for byte, and any difference sends the value
        // to the typed hex form.
        if (reparsed.size() != size_ || std::memcmp(reparsed.data(), data, size_) != 0) {
            return false;
        }
        break;
    }
    case REG_DWORD: {
        if (size_ != 4) {
            return false;
        }
        const DWORD bits = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24);
        // Printed as signed, so 0xFFFFFFFF gives "-1", which ParseBody's wcstol reads back to the
        // same bits.
        body = std::to_wstring(static_cast<int>(bits));
        break;
    }
    default:
        body = FormatHex(data, size_);
        break;
    }
    text = L"[" + std::wstring(name) + L"]" + body;
    return true;
}

std::wstring RegistryValueData::ToText() const {
    if (missing_) {
        return L"[" + std::wstring(kMissingWord) + L"]";
    }
    std::wstring text;
    if (TryFormatNamed(text)) {
        return text;
    }
    // Example: type 0 with bytes 01 02 gives "[REG_TYPE_0]0102".
    return L"[" + std::wstring(kTypedHexPrefix) + std::to_wstring(type_) + L"]" + FormatHex(data_.get(), size_);
}
