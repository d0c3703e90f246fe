/*
 * Holds one dial-up or VPN entry as its phone-book section lines plus the phone-book path, and
 * drives it through a RasService. Loading reads the entry's section from the file, then asks the
 * service for the connection state. Saving rewrites the file with every other section kept and
 * this entry's section appended at the end. Status, connecting and hanging up find the live
 * connection by matching entry name and phone-book path, case-insensitively, among the service's
 * connections.
 */
#include "core/network/RasEntry.h"

#include <raserror.h>
#include <shlobj.h>

#include <utility>

#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringTokenizer.h"
#include "foundation/StringUtil.h"
#include "foundation/TextFile.h"

namespace velostra::core {
namespace {

const wchar_t kEncoding[] = L"UTF-8";

// Loading and rewriting treat only a bracket in the first column as a section; the looser check
// below guards what gets written.
bool BeginsSection(const std::wstring& line) {
    return !line.empty() && line[0] == L'[';
}

// Readers of the phone book skip leading blanks before a section header, so a
// line that does so after blanks would open a section too.
bool LooksLikeSectionHeader(const std::wstring& line) {
    const auto first = line.find_first_not_of(L" \t");
    return first != std::wstring::npos && line[first] == L'[';
}

bool HasLineBreak(const std::wstring& text) {
    return text.find_first_of(L"\r\n") != std::wstring::npos;
}

}  // namespace

RasEntry::RasEntry(const std::wstring& name, const std::wstring& type, std::shared_ptr<RasService> ras)
    : RasEntry(name, type, GetPhoneBookPath(type), std::move(ras)) {}

RasEntry::RasEntry(const std::wstring& name, const std::wstring& type, const std::wstring& phoneBookPath,
                   std::shared_ptr<RasService> ras)
    : phoneBookPath_(phoneBookPath), name_(name), type_(type), ras_(ras ? std::move(ras) : RasService::System()) {}

RasEntry::~RasEntry() = default;

// Only the exact text "USER" selects the per-user application-data folder; any other type selects
// the all-users folder.
std::wstring RasEntry::GetPhoneBookPath(const std::wstring& type) {
    const bool user = type == L"USER";
    wchar_t folder[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, folder, user ? CSIDL_APPDATA : CSIDL_COMMON_APPDATA, FALSE)) {
        throw RuntimeException(L"RasEntry::GetPhoneBookPath",
                               user ? L"SHGetSpecialFolderPath(CSIDL_APPDATA)"
                                    : L"SHGetSpecialFolderPath(CSIDL_COMMON_APPDATA)",
                               ::GetLastError());
    }
    return FormatPrintf(L"%s\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk", folder);
}

std::vector<RasEntry> RasEntry::GetSystemRasEntries(std::shared_ptr<RasService> ras) {
    if (!ras) {
        ras = RasService::System();
    }
    std::vector<RasService::EntryInfo> found;
    DWORD result = ras->EnumEntries(found);
    if (result != ERROR_SUCCESS) {
        throw RuntimeException(L"RasEntry::GetSystemRasEntries", L"RasEnumEntries", result);
    }
    std::vector<RasEntry> entries;
    for (const auto& info : found) {
        // The path comes from the enumeration rather than from the type. Each entry is loaded at
        // once, so one unreadable phone book fails the whole listing.
        RasEntry entry(info.name, info.allUsers ? L"SYSTEM" : L"USER", info.phoneBookPath, ras);
        entry.LoadPhoneBookEntry();
        entries.push_back(std::move(entry));
    }
    return entries;
}

void RasEntry::LoadPhoneBookEntry() {
    phoneBookLines_.clear();
    // Headers match case-insensitively and empty lines are dropped. A section that appears twice
    // contributes the lines of both.
    const std::wstring header = L"[" + name_ + L"]";
    TextFile file(phoneBookPath_);
    file.Open(TextFile::ModeRead, TextFile::DispositionMustExist, kEncoding);
    bool inSection = false;
    while (file.HasMoreData()) {
        std::wstring line = file.ReadLine();
        if (line.empty()) {
            continue;
        }
        if (BeginsSection(line)) {
            inSection = CompareNoCase(line, header) == 0;
        } else if (inSection) {
            phoneBookLines_.push_back(line);
        }
    }
    file.Close();
    // The state is read after the lines, because GetCurrentStatus needs the Device= line.
    connect_ = GetCurrentStatus();
}

void RasEntry::SavePhoneBookEntry() const {
    const wchar_t* where = L"RasEntry::SavePhoneBookEntry";
    // The section comes from a configuration file: it must not be able to
    // end itself early and write other entries' sections.
    if (name_.empty() || HasLineBreak(name_)) {
        throw InvalidFormatException(where, FormatPrintf(L"[%s]", name_.c_str()));
    }
    for (const auto& line : phoneBookLines_) {
        if (LooksLikeSectionHeader(line) || HasLineBreak(line)) {
            throw InvalidFormatException(where, line);
        }
    }

    const std::wstring header = L"[" + name_ + L"]";
    std::vector<std::wstring> content;
    TextFile file(phoneBookPath_);
    if (file.Exists()) {
        file.Open(TextFile::ModeRead, TextFile::DispositionMustExist, kEncoding);
        bool skipping = false;
        while (file.HasMoreData()) {
            std::wstring line = file.ReadLine();
            // Every section with this entry's header is dropped together with its lines, so
            // repeated saves leave one copy at the end.
            if (BeginsSection(line)) {
                skipping = CompareNoCase(line, header) == 0;
                if (skipping) {
                    continue;
                }
                content.push_back(line);
            } else if (!skipping) {
                content.push_back(line);
            }
        }
        file.Close();
    }
    // One empty line separates the section from what stands before it; the
    // empty lines already at the end are that separator from an earlier save.
    while (!content.empty() && content.back().empty()) {
        content.pop_back();
    }
    content.emplace_back();
    content.push_back(header);
    content.insert(content.end(), phoneBookLines_.begin(), phoneBookLines_.end());

    file.Open(TextFile::ModeWrite, TextFile::DispositionCreate, kEncoding);
    for (const auto& line : content) {
        file.WriteLine(line);
    }
    file.Close();
}

void RasEntry::SetPhoneBookEntry(const std::wstring& text) {
    phoneBookLines_.clear();
    // For example, "A=1\r\nB=2" yields the lines A=1 and B=2.
    StringTokenizer tokens(text, L'\n');
    while (tokens.HasMoreTokens()) {
        std::wstring line = tokens.NextToken();
        // Texts with Windows line ends keep their carriage returns after the
        // split; they are not part of the line.
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        phoneBookLines_.push_back(line);
    }
}

std::wstring RasEntry::GetPhoneBookText() const {
    std::wstring text;
    for (const auto& line : phoneBookLines_) {
        text += line;
        text += L'\n';
    }
    return text;
}

std::wstring RasEntry::GetDevice() const {
    static const std::wstring prefix = L"Device=";
    for (const auto& line : phoneBookLines_) {
        // The prefix match is case-sensitive and the first Device= line wins. None gives an empty
        // string, which GetCurrentStatus reads as no device.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return line.substr(prefix.size());
        }
    }
    return std::wstring();
}

HRASCONN RasEntry::GetHandle() const {
    std::vector<RasService::ConnectionInfo> connections;
    DWORD result = ras_->EnumConnections(connections);
    if (result != ERROR_SUCCESS) {
        throw RuntimeException(L"RasEntry::GetHandle", L"RasEnumConnections", result);
    }
    for (const auto& connection : connections) {
        // Both must match, since the same entry name can exist in the per-user and the all-users
        // phone book.
        if (CompareNoCase(connection.entryName, name_) == 0 &&
            CompareNoCase(connection.phoneBookPath, phoneBookPath_) == 0) {
            return connection.handle;
        }
    }
    return nullptr;
}

int RasEntry::GetCurrentStatus() const {
    if (GetDevice().empty()) {
        return RasConnectionStatus_NoDevice;
    }
    HRASCONN handle = GetHandle();
    if (handle == nullptr) {
        return RasConnectionStatus_NotConnected;
    }
    RASCONNSTATE state = RASCS_Disconnected;
    DWORD result = ras_->GetConnectState(handle, state);
    if (result != ERROR_SUCCESS) {
        throw RuntimeException(L"RasEntry::GetCurrentStatus", L"RasGetConnectStatus", result);
    }
    // Any state but RASCS_Connected, such as one still dialing, counts as not connected.
    return state == RASCS_Connected ? RasConnectionStatus_Connected : RasConnectionStatus_NotConnected;
}

bool RasEntry::Connect(HWND owner) {
    const wchar_t* where = L"RasEntry::Connect";
    RASDIALPARAMSW params{};
    params.dwSize = sizeof(params);
    // params is zeroed, and at most RAS_MaxEntryName characters are copied into a one-longer
    // array, so the name stays terminated.
    name_.copy(params.szEntryName, RAS_MaxEntryName);
    BOOL passwordSaved = FALSE;
    DWORD result = ras_->GetEntryDialParams(phoneBookPath_, params, passwordSaved);
    if (result != ERROR_SUCCESS) {
        throw RuntimeException(where, L"RasGetEntryDialParams", result);
    }

    bool success = false;
    DWORD error = ERROR_SUCCESS;
    const wchar_t* operation = nullptr;
    if (passwordSaved) {
        RasService::EapIdentity identity;
        result = ras_->GetEapUserIdentity(phoneBookPath_, name_, identity);
        // ERROR_INVALID_FUNCTION_FOR_ENTRY means the entry uses no EAP, so it is dialed without an
        // identity. The password is wiped before throwing.
        if (result != ERROR_SUCCESS && result != ERROR_INVALID_FUNCTION_FOR_ENTRY) {
            ::SecureZeroMemory(params.szPassword, sizeof(params.szPassword));
            throw RuntimeException(where, L"RasGetEapUserIdentity", result);
        }
        const RasService::EapIdentity* eap = nullptr;
        if (result == ERROR_SUCCESS) {
            identity.userName.copy(params.szUserName, UNLEN);
            // The copy does not terminate, so the name is cut to UNLEN and ended explicitly.
            params.szUserName[identity.userName.size() < UNLEN ? identity.userName.size() : UNLEN] = L'\0';
            eap = &identity;
        }
        error = ras_->Dial(phoneBookPath_, params, eap);
        success = error == ERROR_SUCCESS;
        operation = L"RasDial";
    } else {
        success = ras_->DialDialog(phoneBookPath_, name_, owner, error) != FALSE;
        operation = L"RasDialDlg";
    }
    // The saved password is not needed any more; only the user name is.
    ::SecureZeroMemory(params.szPassword, sizeof(params.szPassword));

    // With ERROR_SUCCESS the result is success, which can be false when the dialog closes without
    // dialing. Unlisted errors are logged with the operation that produced them before throwing.
    switch (error) {
    case ERROR_SUCCESS:
        return success;
    case ERROR_DEVICE_DOES_NOT_EXIST:
    case ERROR_CONNECTING_DEVICE_NOT_FOUND:
        throw NotFoundException(where, name_);
    case ERROR_AUTHENTICATION_FAILURE:
        throw AuthenticationFailureException(where, name_, params.szUserName);
    default:
        ErrorLog::WriteWithResult(where, operation, static_cast<long>(error));
        throw LinkConnectionException(where, name_);
    }
}

bool RasEntry::Disconnect() {
    // No live connection counts as already disconnected.
    HRASCONN handle = GetHandle();
    if (handle == nullptr) {
        return true;
    }
    DWORD result = ras_->HangUp(handle);
    if (result != ERROR_SUCCESS) {
        throw RuntimeException(L"RasEntry::Disconnect", L"RasHangUp", result);
    }
    return true;
}

}  // namespace velostra::core
