/*
 * Changes keys and values under HKEY_LOCAL_MACHINE for one test and records enough to undo each
 * change. It keeps the outermost key each CreateKey added, the earlier data (or absence) of every
 * value it writes or deletes, the old DACL of each key it makes read-only, and where each hidden
 * key was moved. The setters all go through Write, which creates the key path, calls Remember
 * before overwriting, then sets the value. The destructor undoes the changes in a fixed order:
 * access rights, hidden keys, values, then created keys, walking each list newest first. The
 * static readers return marker values when a value is missing or has another type.
 */
#include "RegistryScratch.h"

#include <aclapi.h>

#include <stdexcept>

namespace velostra::test {

namespace {

// True when path equals key or lies below it, compared case-insensitively. The backslash check
// keeps "Software\\Ab" from counting as inside "Software\\A", while "Software\\A\\B" does count.
bool IsInside(const std::wstring& path, const std::wstring& key) {
    return path.size() >= key.size() && _wcsnicmp(path.c_str(), key.c_str(), key.size()) == 0 &&
           (path.size() == key.size() || path[key.size()] == L'\\');
}

}  // namespace

RegistryScratch::~RegistryScratch() {
    // Access rights come back first, so the value writes further down can open a key that
    // DenyChanges left readable only.
    for (auto saved = savedSecurity_.rbegin(); saved != savedSecurity_.rend(); ++saved) {
        // The owner may always change the access rights, whatever they say.
        HKEY key = nullptr;
        // WRITE_DAC alone is asked for, because the read-only DACL would refuse anything more.
        // Failures are ignored here: a destructor that throws would end the program.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, saved->path.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
            ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, saved->descriptor.data());
            ::RegCloseKey(key);
        }
    }
    // Each hidden key is recreated at its old path, and the moved tree is copied back into it. The
    // aside copy is then deleted even if copying back failed.
    for (auto hidden = hiddenKeys_.rbegin(); hidden != hiddenKeys_.rend(); ++hidden) {
        HKEY key = nullptr;
        // RegCreateKeyExW also opens a key that exists already and creates any missing parents. If
        // something was created at the path in the meantime, the tree is copied into it.
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, hidden->path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr) == ERROR_SUCCESS) {
            ::RegCopyTreeW(HKEY_LOCAL_MACHINE, hidden->aside.c_str(), key);
            ::RegCloseKey(key);
        }
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, hidden->aside.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, hidden->aside.c_str());
    }
    // A value that existed gets its old type and bytes back; a value that did not exist is deleted
    // again.
    for (auto saved = savedValues_.rbegin(); saved != savedValues_.rend(); ++saved) {
        HKEY key = nullptr;
        // A key that can no longer be opened for writing is skipped, leaving its values as they
        // are.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, saved->path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
            continue;
        }
        if (saved->existed) {
            ::RegSetValueExW(key, saved->name.c_str(), 0, saved->type, saved->data.data(),
                             static_cast<DWORD>(saved->data.size()));
        } else {
            ::RegDeleteValueW(key, saved->name.c_str());
        }
        ::RegCloseKey(key);
    }
    // Created keys go last, after the values outside them are restored. Values inside them were
    // never remembered (Remember skips them), so they disappear with the key.
    for (auto created = createdKeys_.rbegin(); created != createdKeys_.rend(); ++created) {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, created->c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, created->c_str());
    }
}

// Opens with query rights only, so a key made read-only by DenyChanges still counts as existing.
// Any failure to open counts as absent.
bool RegistryScratch::KeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

void RegistryScratch::CreateKey(const std::wstring& path) {
    // Remember the outermost key that this creates, so that removing it
    // removes exactly what we added.
    std::wstring missing;
    // Tries each prefix ending before a backslash, then the whole path (end is npos on the last
    // round). For "Software\\A\\B" that is "Software", "Software\\A", "Software\\A\\B". The first
    // prefix that is missing is the outermost key this call will create.
    for (size_t end = path.find(L'\\'); ; end = path.find(L'\\', end + 1)) {
        std::wstring prefix = path.substr(0, end);
        if (!KeyExists(prefix)) {
            missing = prefix;
            break;
        }
        if (end == std::wstring::npos) {
            break;
        }
    }
    // Every prefix exists, so the key is already there and nothing is created or recorded.
    if (missing.empty()) {
        return;
    }
    // A missing key inside a key created earlier goes away when that earlier key is deleted, so it
    // is not recorded a second time.
    for (const std::wstring& created : createdKeys_) {
        if (IsInside(missing, created)) {
            missing.clear();
            break;
        }
    }
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        throw std::runtime_error("RegCreateKeyExW failed");
    }
    ::RegCloseKey(key);
    // Recorded only after RegCreateKeyExW succeeded.
    if (!missing.empty()) {
        createdKeys_.push_back(missing);
    }
}

// Uses two queries. The first asks for the size with no buffer; the second fills a buffer of that
// size. It returns false when the key cannot be opened or either query fails, including when the
// value grew between the two queries.
bool RegistryScratch::ReadValue(const std::wstring& path, const std::wstring& name, DWORD& type,
                                std::vector<BYTE>& data) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        data.assign(size, 0);
        status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
        // The second query reports the number of bytes actually written, which can be fewer than
        // the first query's size.
        data.resize(size);
    }
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Returns the marker "<absent>" when the value is missing or is not REG_SZ.
std::wstring RegistryScratch::ReadString(const std::wstring& path, const std::wstring& name) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(path, name, type, data) || type != REG_SZ) {
        return L"<absent>";
    }
    // Passing through c_str() cuts the text at the first null, dropping the stored terminator. For
    // example, the 6 bytes of L"ab" plus its null give 3 wchar_t, which yields "ab".
    return std::wstring(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t)).c_str();
}

// Returns a fixed marker when the value is missing, is not REG_DWORD, or is not exactly 4 bytes
// long.
DWORD RegistryScratch::ReadDword(const std::wstring& path, const std::wstring& name) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(path, name, type, data) || type != REG_DWORD || data.size() != 4) {
        return 0xDEADBEEF;
    }
    return *reinterpret_cast<const DWORD*>(data.data());
}

// Splits the data at each null and stops at an empty entry or at the end of the data. For example,
// L"a\0bc\0\0" becomes {"a", "bc"}.
std::vector<std::wstring> RegistryScratch::ReadMultiString(const std::wstring& path, const std::wstring& name) {
    DWORD type = 0;
    std::vector<BYTE> data;
    std::vector<std::wstring> values;
    if (!ReadValue(path, name, type, data) || type != REG_MULTI_SZ) {
        // The one-entry list {"<absent>"} marks a missing or non-multi-string value;
        // AppendMultiString checks for this exact list.
        return {L"<absent>"};
    }
    const wchar_t* text = reinterpret_cast<const wchar_t*>(data.data());
    size_t count = data.size() / sizeof(wchar_t);
    for (size_t i = 0; i < count && text[i] != L'\0';) {
        std::wstring value(text + i);
        i += value.size() + 1;
        values.push_back(value);
    }
    return values;
}

// Saves a value's state before the first change to it, so the destructor can put it back.
void RegistryScratch::Remember(const std::wstring& path, const std::wstring& name) {
    for (const std::wstring& created : createdKeys_) {
        // Values inside a key this scratch created are removed along with that key, so they need
        // no saving.
        if (IsInside(path, created)) {
            return;  // goes with the key
        }
    }
    for (const SavedValue& saved : savedValues_) {
        // Only the first save of a path and name is kept, so the value is restored to its state
        // before any change, not to an intermediate one.
        if (saved.path == path && saved.name == name) {
            return;
        }
    }
    SavedValue saved{path, name, false, 0, {}};
    // When the read fails, existed stays false and the destructor deletes the value instead of
    // writing data back.
    saved.existed = ReadValue(path, name, saved.type, saved.data);
    savedValues_.push_back(saved);
}

void RegistryScratch::Write(const std::wstring& path, const std::wstring& name, DWORD type, const void* data,
                            DWORD size) {
    // CreateKey runs before Remember, so a key made by this call is already listed as created and
    // its values are not saved. Remember runs before the write, so it captures the old data.
    CreateKey(path);
    Remember(path, name);
    HKEY key = nullptr;
    // The value is already remembered when this throws, so the destructor still restores or
    // deletes it.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        throw std::runtime_error("RegOpenKeyExW failed");
    }
    LSTATUS status = ::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error("RegSetValueExW failed");
    }
}

void RegistryScratch::SetString(const std::wstring& path, const std::wstring& name, const std::wstring& value) {
    // The size includes the terminating null. For example, "ab" is written as (2 + 1) * 2 = 6
    // bytes.
    Write(path, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void RegistryScratch::SetDword(const std::wstring& path, const std::wstring& name, DWORD value) {
    Write(path, name, REG_DWORD, &value, sizeof(value));
}

void RegistryScratch::SetMultiString(const std::wstring& path, const std::wstring& name,
                                     const std::vector<std::wstring>& values) {
    // Each entry is followed by a null, and one more null closes the list. For example, {"a",
    // "bc"} becomes "a\0bc\0\0", which is 6 wchar_t or 12 bytes. An empty list gives a single
    // null, 2 bytes.
    std::wstring data;
    for (const std::wstring& value : values) {
        data += value;
        data += L'\0';
    }
    data += L'\0';
    Write(path, name, REG_MULTI_SZ, data.c_str(), static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

void RegistryScratch::SetBinary(const std::wstring& path, const std::wstring& name, const std::vector<BYTE>& data) {
    Write(path, name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

void RegistryScratch::DeleteValue(const std::wstring& path, const std::wstring& name) {
    // When the key is missing there is nothing to delete, and no key is created.
    if (!KeyExists(path)) {
        return;
    }
    // An existing value is remembered with its data and written back later; a missing one is
    // remembered as absent, so the destructor's delete changes nothing.
    Remember(path, name);
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        ::RegDeleteValueW(key, name.c_str());
        ::RegCloseKey(key);
    }
}

void RegistryScratch::AppendMultiString(const std::wstring& path, const std::wstring& name, const std::wstring& entry) {
    std::vector<std::wstring> values = ReadMultiString(path, name);
    // A missing value, or one of another type, counts as an empty list. Appending to it therefore
    // writes a one-entry REG_MULTI_SZ value.
    if (values.size() == 1 && values[0] == L"<absent>") {
        values.clear();
    }
    values.push_back(entry);
    SetMultiString(path, name, values);
}

// Replaces the key's DACL with one that grants only KEY_READ to Everyone, after saving the old
// DACL for the destructor.
void RegistryScratch::DenyChanges(const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, READ_CONTROL | WRITE_DAC, &key) != ERROR_SUCCESS) {
        throw std::runtime_error("DenyChanges: the key cannot be opened");
    }
    DWORD size = 0;
    ::RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> descriptor(size);
    LONG status = ::RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size);
    if (status == ERROR_SUCCESS) {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = nullptr;
        ::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
        // Room for the ACL header, one access-allowed ACE, and the Everyone SID.
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(everyone);
        std::vector<BYTE> acl(aclSize);
        ::InitializeAcl(reinterpret_cast<PACL>(acl.data()), aclSize, ACL_REVISION);
        ::AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, KEY_READ, everyone);
        SECURITY_DESCRIPTOR readOnly{};
        ::InitializeSecurityDescriptor(&readOnly, SECURITY_DESCRIPTOR_REVISION);
        ::SetSecurityDescriptorDacl(&readOnly, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
        status = ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &readOnly);
        ::FreeSid(everyone);
    }
    ::RegCloseKey(key);
    // status holds the result of whichever call ran last: the read of the old DACL or the write of
    // the new one.
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error("DenyChanges: the access rights cannot be changed");
    }
    // Saved only after the new DACL was set, so the destructor restores only DACLs that were
    // actually changed.
    savedSecurity_.push_back({path, std::move(descriptor)});
}

void RegistryScratch::HideKey(const std::wstring& path) {
    // The aside key is named after the number of keys hidden so far: the first is "... 0", the
    // second "... 1".
    const std::wstring aside = L"Software\\Velostra hidden key " + std::to_wstring(hiddenKeys_.size());
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, aside.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        throw std::runtime_error("HideKey: no place to move the key to");
    }
    const LONG copied = ::RegCopyTreeW(HKEY_LOCAL_MACHINE, path.c_str(), key);
    ::RegCloseKey(key);
    // When the copy fails, the aside key is removed so that nothing is left behind.
    if (copied != ERROR_SUCCESS) {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, aside.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, aside.c_str());
        throw std::runtime_error("HideKey: the key cannot be copied");
    }
    // Recorded before the delete, so the destructor copies the tree back even if the delete below
    // only partly succeeds and the check throws.
    hiddenKeys_.push_back({path, aside});
    // Given a subkey, this removes the subkey itself too.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    // RegDeleteTreeW's result is not checked; whether the key still exists decides instead.
    if (KeyExists(path)) {
        throw std::runtime_error("HideKey: the key cannot be removed");
    }
}

}  // namespace velostra::test
