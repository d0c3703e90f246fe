/*
 * Reads and writes SMTP settings as IDictionary string entries, through the kKeys table of member
 * pointers and keys. The password is stored only in protected form: Save passes a copy through
 * Protect (CryptProtectData for the current user, then Base64 behind the "DPAPI:" marker), and
 * Load passes the stored value through Unprotect. With PlainOrProtected, Load instead keeps a
 * value that lacks the marker as it is. PortNumber and Validate check values before use. Failures
 * throw VelostraCppLib::Exception, or _com_error when a dictionary write fails.
 */
#include "plugins/Tanglemoor.RemoteAssistance/SmtpSettings.h"

#include <windows.h>
#include <comdef.h>
#include <dpapi.h>

#include <cwctype>
#include <vector>

#include "foundation/UniqueHandle.h"
#include "plugins/Tanglemoor.RemoteAssistance/Base64.h"
#include "plugins/support/DictionaryEntries.h"
#include "plugins/support/Exception.h"

namespace {

// Marks the stored form, so a value in any other form is never taken for
// a password.
constexpr wchar_t kMarker[] = L"DPAPI:";
// Length of kMarker without its terminator; IsProtected and Unprotect rely on the two matching.
constexpr size_t kMarkerLength = 6;
// Stored inside the protected blob as its description.
constexpr wchar_t kDescription[] = L"Velostra SMTP password";

// Load and Save walk this one table, so each field has the same key in both directions.
const struct {
    std::wstring SmtpSettings::*member;
    const wchar_t* key;
} kKeys[] = {
    {&SmtpSettings::server, L"SmtpServer"},   {&SmtpSettings::port, L"SmtpPort"},
    {&SmtpSettings::account, L"SmtpAccount"}, {&SmtpSettings::password, L"SmtpPassword"},
    {&SmtpSettings::sendFrom, L"SendFrom"},   {&SmtpSettings::sendTo, L"SendTo"},
    {&SmtpSettings::contact, L"Contact"},
};

[[noreturn]] void ThrowSystemError(const wchar_t* call) {
    throw VelostraCppLib::Exception(L"SystemError", call);
}

}  // namespace

// Every key is read into a temporary first. If Unprotect then throws, the other fields are already
// loaded and the password is left empty.
void SmtpSettings::Load(IDictionary* dictionary, PasswordForm form) {
    SmtpSettings read;
    for (const auto& entry : kKeys) {
        read.*entry.member = VelostraCppLib::ReadDictionaryValue(dictionary, entry.key);
    }
    const std::wstring stored = read.password;
    read.password.clear();
    *this = read;
    // An empty stored value gives an empty password. A value without the marker is kept as it is
    // only under PlainOrProtected; otherwise Unprotect rejects it.
    password = form == PasswordForm::PlainOrProtected && !IsProtected(stored) ? stored : Unprotect(stored);
}

void SmtpSettings::Save(IDictionary* dictionary) const {
    // Protection is applied to a copy, so this object keeps the plain password.
    SmtpSettings stored = *this;
    stored.password = Protect(password);
    for (const auto& entry : kKeys) {
        const HRESULT hr = dictionary->put_Item(_bstr_t(entry.key), _bstr_t((stored.*entry.member).c_str()));
        if (FAILED(hr)) {
            // The first failing key throws, and keys written before it stay written.
            _com_issue_error(hr);
        }
    }
}

// Accepts one to five ASCII digits with a value up to 65535 and returns 0 for anything else: "587"
// gives 587, while "70000", "+25" and "" give 0.
int SmtpSettings::PortNumber() const {
    if (port.empty() || port.size() > 5) {
        return 0;
    }
    int number = 0;
    for (wchar_t c : port) {
        if (c < L'0' || c > L'9') {
            return 0;
        }
        number = number * 10 + (c - L'0');
    }
    return number <= 65535 ? number : 0;
}

// Account and password may be empty; a port of "0" is refused as invalid.
void SmtpSettings::Validate() const {
    for (const std::wstring* value : {&server, &port, &sendFrom, &sendTo, &contact}) {
        if (value->empty()) {
            throw VelostraCppLib::Exception(L"EmptyFields", L"");
        }
    }
    if (PortNumber() == 0) {
        throw VelostraCppLib::Exception(L"InvalidSmtpPort", L"");
    }
}

// Protects the UTF-16 bytes without a terminator. An empty password stays empty, with no marker.
std::wstring SmtpSettings::Protect(const std::wstring& plain) {
    if (plain.empty()) {
        return std::wstring();
    }
    DATA_BLOB input{static_cast<DWORD>(plain.size() * sizeof(wchar_t)),
                    reinterpret_cast<BYTE*>(const_cast<wchar_t*>(plain.data()))};
    DATA_BLOB output{};
    if (!::CryptProtectData(&input, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        ThrowSystemError(L"CryptProtectData");
    }
    velostra::UniqueLocalMemory owner(output.pbData);  // DPAPI allocates the blob with LocalAlloc
    const std::string text = Base64Encode(output.pbData, output.cbData);
    return kMarker + std::wstring(text.begin(), text.end());
}

std::wstring SmtpSettings::Unprotect(const std::wstring& stored) {
    if (stored.empty()) {
        return std::wstring();
    }
    if (!IsProtected(stored)) {
        ThrowSystemError(L"CryptUnprotectData");
    }
    std::string text;
    // Each character becomes exactly one byte, and a non-ASCII character becomes '!' rather than a
    // truncated byte.
    for (size_t i = kMarkerLength; i < stored.size(); ++i) {
        text += stored[i] < 0x80 ? static_cast<char>(stored[i]) : '!';
    }
    std::vector<unsigned char> blob = Base64Decode(text);
    DATA_BLOB input{static_cast<DWORD>(blob.size()), blob.data()};
    DATA_BLOB output{};
    if (blob.empty() ||
        !::CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        ThrowSystemError(L"CryptUnprotectData");
    }
    velostra::UniqueLocalMemory owner(output.pbData);
    // The plaintext is read as UTF-16 units; an odd trailing byte is dropped by the division.
    std::wstring plain(reinterpret_cast<const wchar_t*>(output.pbData), output.cbData / sizeof(wchar_t));
    ::SecureZeroMemory(output.pbData, output.cbData);
    return plain;
}

// A string shorter than the marker simply does not match.
bool SmtpSettings::IsProtected(const std::wstring& stored) {
    return stored.compare(0, kMarkerLength, kMarker) == 0;
}
