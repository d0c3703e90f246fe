/*
 * Maps and unmaps one remembered network drive through the injected NetworkConnections, and
 * chooses the account the mapping is made with. The constructor fills an empty user name from the
 * live connection on the local device. IsCurrentUser compares that name with the signed-in user by
 * security identifier. Add passes the stored account and password only when the two differ. Add
 * and Delete both update the user profile. Connection errors become the foundation exceptions,
 * whose text is the remote or local name.
 */
#include "core/workers/Redirection.h"

#include <lmcons.h>

#include <memory>
#include <vector>

#include "foundation/Exception.h"

namespace velostra::core {
namespace {

const wchar_t kAddWhere[] = L"Redirection::Add";

// The user that the connection on localName was made with, or empty.
std::wstring ConnectionUser(NetworkConnections& connections, const std::wstring& localName) {
    // Starts at UNLEN + 1 characters, the longest user name plus its terminator. There is at most
    // one retry, with the length the call asks for. A reported length no larger than the buffer
    // ends the loop instead of repeating the same call.
    std::vector<wchar_t> name(UNLEN + 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length = static_cast<DWORD>(name.size());
        const DWORD result = connections.GetUser(localName.c_str(), name.data(), &length);
        if (result == NO_ERROR) {
            return std::wstring(name.data());
        }
        if (result != ERROR_MORE_DATA || length <= name.size()) {
            break;
        }
        name.resize(length);
    }
    // Any failure, including no connection on localName, gives the empty name, which IsCurrentUser
    // treats as the signed-in user.
    return std::wstring();
}

// The account's security identifier on this computer, or null when the name
// resolves to nothing.
std::unique_ptr<BYTE[]> LookupSid(const std::wstring& account) {
    DWORD sidSize = 0;
    DWORD domainLength = 0;
    SID_NAME_USE use;
    ::LookupAccountNameW(nullptr, account.c_str(), nullptr, &sidSize, nullptr, &domainLength, &use);
    if (sidSize == 0) {
        return nullptr;
    }
    auto sid = std::make_unique<BYTE[]>(sidSize);
    // One character beyond the reported domain length is allocated, and the second call is told
    // the full vector size.
    std::vector<wchar_t> domain(domainLength + 1);
    domainLength = static_cast<DWORD>(domain.size());
    if (!::LookupAccountNameW(nullptr, account.c_str(), sid.get(), &sidSize, domain.data(), &domainLength, &use)) {
        return nullptr;
    }
    return sid;
}

const wchar_t* TextOrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

Redirection::Redirection(std::wstring localName, std::wstring remoteName, std::wstring provider,
                         std::wstring comment, std::wstring userName, std::wstring userPassword,
                         NetworkConnections& connections)
    : localName(std::move(localName)),
      remoteName(std::move(remoteName)),
      provider(std::move(provider)),
      comment(std::move(comment)),
      userName(std::move(userName)),
      userPassword(std::move(userPassword)),
      connections_(&connections) {
    // this->userName is used because the parameter of the same name has already been moved from.
    if (this->userName.empty()) {
        this->userName = ConnectionUser(connections, this->localName);
    }
}

bool Redirection::IsCurrentUser() const {
    if (userName.empty()) {
        return true;
    }
    wchar_t current[UNLEN + 1] = {};
    DWORD length = UNLEN + 1;
    if (!::GetUserNameW(current, &length)) {
        return false;
    }
    // Unresolvable names answer false: the mapping is then made with the
    // stored account named explicitly, never silently as someone else.
    const auto currentSid = LookupSid(current);
    const auto storedSid = LookupSid(userName);
    // Both SIDs must resolve and be equal. For example, a stored name of an account that no longer
    // exists gives null, and so false.
    return currentSid && storedSid && ::EqualSid(currentSid.get(), storedSid.get());
}

void Redirection::Add() const {
    NETRESOURCEW resource = {};
    resource.dwType = RESOURCETYPE_DISK;
    resource.lpLocalName = const_cast<wchar_t*>(localName.c_str());
    resource.lpRemoteName = const_cast<wchar_t*>(remoteName.c_str());
    // comment.c_str() is never null, so an empty comment is passed as an empty string, unlike
    // provider.
    resource.lpComment = const_cast<wchar_t*>(comment.c_str());
    // No provider named lets the system pick the one that answers for the share.
    resource.lpProvider = const_cast<wchar_t*>(TextOrNull(provider));

    const wchar_t* password = nullptr;
    const wchar_t* user = nullptr;
    // For the signed-in user, null user and password make the system use the current logon
    // credentials. An empty stored password is also passed as null.
    if (!IsCurrentUser()) {
        user = userName.c_str();
        password = TextOrNull(userPassword);
    }
    const DWORD result =
        connections_->AddConnection(&resource, password, user, CONNECT_INTERACTIVE | CONNECT_UPDATE_PROFILE);
    switch (result) {
    case NO_ERROR:
        return;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_PASSWORD:
        throw AccessViolationException(kAddWhere, remoteName);
    case ERROR_BAD_NETPATH:
    case ERROR_NO_NET_OR_BAD_PATH:
    case ERROR_NO_NETWORK:
    case ERROR_NETWORK_UNREACHABLE:
        throw NotFoundException(kAddWhere, remoteName);
    default:
        throw RuntimeException(kAddWhere, L"WNetAddConnection2", result);
    }
}

void Redirection::Delete() const {
    // With FALSE the cancel is not forced, so a drive with open files fails with an error instead
    // of being dropped.
    const DWORD result = connections_->CancelConnection(localName.c_str(), CONNECT_UPDATE_PROFILE, FALSE);
    if (result != NO_ERROR) {
        throw RuntimeException(L"Redirection::Delete", L"WNetCancelConnection2", result);
    }
}

}  // namespace velostra::core
