/*
 * Wraps one registry key handle, opened in the constructor and used by every value method. Reads
 * go through GetValue, which checks the stored type and returns the raw bytes; the typed getters
 * then reinterpret those bytes. Writes build the bytes for each type and go through SetValue. A
 * missing value becomes NotFoundException, and any other failing status becomes RuntimeException
 * carrying that status; Label names both key and value in the message.
 */
#include "foundation/RegistryKey.h"

#include <cstring>

#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/ThrowIf.h"

namespace velostra {
namespace {

// Only these two roots are known. Any other name gives null, which OpenKey turns into
// ERROR_INVALID_HANDLE.
HKEY RootKey(const std::wstring& name) {
    if (CompareNoCase(name, L"HKEY_CURRENT_USER") == 0) {
        return HKEY_CURRENT_USER;
    }
    if (CompareNoCase(name, L"HKEY_LOCAL_MACHINE") == 0) {
        return HKEY_LOCAL_MACHINE;
    }
    return nullptr;
}

ByteBuffer StringData(const std::wstring& text) {
    // The byte count includes the terminating zero taken from c_str: "ab" gives 6 bytes.
    return ByteBuffer(static_cast<std::uint32_t>((text.size() + 1) * sizeof(wchar_t)), text.c_str());
}

}  // namespace

RegistryKey::RegistryKey(const std::wstring& path, REGSAM access) : path_(path), access_(access) {
    OpenKey(path_, access_, key_);
}

void RegistryKey::OpenKey(const std::wstring& path, REGSAM access, UniqueRegKey& key) {
    // The root name ends at the first backslash: "HKEY_LOCAL_MACHINE\Software\X" opens
    // "Software\X" under HKEY_LOCAL_MACHINE.
    const size_t slash = path.find(L'\\');
    const std::wstring rootName = slash == std::wstring::npos ? path : path.substr(0, slash);
    const std::wstring subKey = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const HKEY root = RootKey(rootName);
    const LONG status = root == nullptr
                            ? ERROR_INVALID_HANDLE
                            : ::RegOpenKeyExW(root, subKey.c_str(), 0, access, key.put());
    ThrowIfWin32Error(static_cast<DWORD>(status), L"RegistryKey::OpenKey",
                      FormatPrintf(L"RegOpenKeyEx(%s)", path.c_str()), path);
}

bool RegistryKey::Exists(const std::wstring& path) {
    // Only the opening is tried, with query access. A NotFoundException means the key is absent,
    // and an AccessViolationException means it is present but unreadable; any other failure
    // reaches the caller.
    try {
        UniqueRegKey key;
        OpenKey(path, KEY_QUERY_VALUE, key);
        return true;
    } catch (const NotFoundException&) {
        return false;
    } catch (const AccessViolationException&) {
        return true;
    }
}

std::wstring RegistryKey::Label(const std::wstring& name) const {
    return FormatPrintf(L"%s [%s]", path_.c_str(), name.c_str());
}

bool RegistryKey::HasValue(const std::wstring& name) const {
    // Any status other than success answers false, not only a missing value.
    return ::RegQueryValueExW(key_.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

ByteBuffer RegistryKey::GetValue(const std::wstring& name, DWORD expectedType) const {
    const wchar_t where[] = L"RegistryKey::GetValue";
    // Both queries share this mapping: ERROR_FILE_NOT_FOUND becomes NotFoundException naming
    // "<path> [<name>]", and anything else becomes RuntimeException with the status as its code.
    auto fail = [&](LONG status) {
        if (status == ERROR_FILE_NOT_FOUND) {
            throw NotFoundException(where, Label(name));
        }
        throw RuntimeException(where, FormatPrintf(L"RegQueryValueEx(%s)", Label(name).c_str()),
                               static_cast<std::uint32_t>(status));
    };
    DWORD type = 0;
    DWORD size = 0;
    // This first query passes no buffer, so it learns only the type and the byte size.
    LONG status = ::RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) {
        fail(status);
    }
    // The type must match exactly and is checked before any data is read, so a REG_EXPAND_SZ value
    // asked for as REG_SZ fails here.
    if (type != expectedType) {
        throw InvalidFormatException(where, FormatPrintf(L"%s type is expected %d, but %d.", Label(name).c_str(),
                                                         static_cast<int>(expectedType), static_cast<int>(type)));
    }
    // The value may grow between the two queries; ask again with the new size.
    for (;;) {
        ByteBuffer data(size);
        DWORD returned = size;
        status = ::RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, data.GetData(), &returned);
        // returned now holds the size needed, and the next round allocates that much.
        if (status == ERROR_MORE_DATA) {
            size = returned;
            continue;
        }
        if (status != ERROR_SUCCESS) {
            fail(status);
        }
        // A value that shrank between the queries is cut to the returned length: 12 bytes
        // allocated and 8 returned gives an 8-byte buffer.
        return returned == size ? data : ByteBuffer(returned, data.GetData());
    }
}

ByteBuffer RegistryKey::GetBinaryValue(const std::wstring& name) const { return GetValue(name, REG_BINARY); }

DWORD RegistryKey::GetDwordValue(const std::wstring& name) const {
    const ByteBuffer data = GetValue(name, REG_DWORD);
    // A value shorter than four bytes reads as zero-extended.
    DWORD value = 0;
    std::memcpy(&value, data.GetData(), data.GetSize() < sizeof(value) ? data.GetSize() : sizeof(value));
    return value;
}

std::wstring RegistryKey::GetStringValue(const std::wstring& name) const {
    const ByteBuffer data = GetValue(name, REG_SZ);
    // An odd trailing byte is dropped: 9 bytes give 4 characters.
    const size_t count = data.GetSize() / sizeof(wchar_t);
    std::wstring text(count, L'\0');
    if (count > 0) {
        std::memcpy(&text[0], data.GetData(), count * sizeof(wchar_t));
    }
    // The text ends at the first zero, whether that is the stored terminator or an earlier one; a
    // value stored without a terminator is kept whole.
    const size_t zero = text.find(L'\0');
    return zero == std::wstring::npos ? text : text.substr(0, zero);
}

std::vector<std::wstring> RegistryKey::GetMultiStringValue(const std::wstring& name) const {
    const ByteBuffer data = GetValue(name, REG_MULTI_SZ);
    const size_t count = data.GetSize() / sizeof(wchar_t);
    std::wstring chars(count, L'\0');
    if (count > 0) {
        std::memcpy(&chars[0], data.GetData(), count * sizeof(wchar_t));
    }
    std::vector<std::wstring> values;
    size_t offset = 0;
    // The list ends at the end of the data or at an empty entry. For example, "a\0bc\0\0" gives
    // {"a", "bc"}, and an empty entry in the middle also ends the list.
    while (offset < count && chars[offset] != L'\0') {
        size_t end = chars.find(L'\0', offset);
        // The last entry may lack its zero; it then runs to the end of the data.
        if (end == std::wstring::npos) {
            end = count;
        }
        values.push_back(chars.substr(offset, end - offset));
        offset = end + 1;
    }
    return values;
}

void RegistryKey::SetValue(const std::wstring& name, DWORD type, const ByteBuffer& data) {
    const LONG status = ::RegSetValueExW(key_.get(), name.c_str(), 0, type, data.GetData(), data.GetSize());
    if (status == ERROR_FILE_NOT_FOUND) {
        throw NotFoundException(L"RegistryKey::SetValue", Label(name));
    }
    if (status != ERROR_SUCCESS) {
        throw RuntimeException(L"RegistryKey::SetValue", FormatPrintf(L"RegSetValueEx(%s)", Label(name).c_str()),
                               static_cast<std::uint32_t>(status));
    }
}

void RegistryKey::SetBinaryValue(const std::wstring& name, const ByteBuffer& data) {
    SetValue(name, REG_BINARY, data);
}

void RegistryKey::SetDwordValue(const std::wstring& name, DWORD value) {
    SetValue(name, REG_DWORD, ByteBuffer(sizeof(value), &value));
}

void RegistryKey::SetStringValue(const std::wstring& name, const std::wstring& value) {
    SetValue(name, REG_SZ, StringData(value));
}

void RegistryKey::SetMultiStringValue(const std::wstring& name, const std::vector<std::wstring>& values) {
    // Each value is followed by its zero, and StringData adds one more, so {"a","b"} is stored as
    // "a\0b\0\0", which is 10 bytes.
    std::wstring chars;
    for (const std::wstring& value : values) {
        chars += value;
        chars.push_back(L'\0');
    }
    // An empty list still gets an empty entry: the data becomes two zeros (4 bytes), which
    // GetMultiStringValue reads back as an empty list.
    if (values.empty()) {
        chars.push_back(L'\0');
    }
    SetValue(name, REG_MULTI_SZ, StringData(chars));
}

void RegistryKey::DeleteValue(const std::wstring& name) {
    // Deleting a value that is not there is not ignored; it is thrown as NotFoundException.
    const LONG status = ::RegDeleteValueW(key_.get(), name.c_str());
    if (status == ERROR_FILE_NOT_FOUND) {
        throw NotFoundException(L"RegistryKey::DeleteValue", Label(name));
    }
    if (status != ERROR_SUCCESS) {
        throw RuntimeException(L"RegistryKey::DeleteValue",
                               FormatPrintf(L"RegDeleteValue(%s)", Label(name).c_str()),
                               static_cast<std::uint32_t>(status));
    }
}

}  // namespace velostra
