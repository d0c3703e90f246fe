#pragma once
#include <string>

#include "core/workers/NetworkConnections.h"

namespace velostra::core {

// One remembered drive mapping: a local device (such as "Z:") redirected to a
// network share. The password is kept only to map the drive again; it is never
// part of an error text.
class Redirection {
public:
    // An empty userName is filled with the user of an existing connection on
    // localName, when the system knows one.
    Redirection(std::wstring localName, std::wstring remoteName, std::wstring provider, std::wstring comment,
                std::wstring userName, std::wstring userPassword,
                NetworkConnections& connections = NetworkConnections::System());

    const std::wstring& GetLocalName() const { return localName; }
    const std::wstring& GetRemoteName() const { return remoteName; }
    const std::wstring& GetProvider() const { return provider; }
    const std::wstring& GetComment() const { return comment; }
    const std::wstring& GetUserAccount() const { return userName; }
    const std::wstring& GetUserPassword() const { return userPassword; }

    // Maps the drive and remembers the mapping in the user's profile.
    void Add() const;
    // Removes the mapping of localName and forgets it.
    void Delete() const;
    // Whether userName names the signed-in user (an empty name does). A name
    // that cannot be resolved to an account is not the signed-in user.
    bool IsCurrentUser() const;

private:
    std::wstring localName;
    std::wstring remoteName;
    std::wstring provider;
    std::wstring comment;
    std::wstring userName;
    std::wstring userPassword;
    NetworkConnections* connections_;
};

}  // namespace velostra::core
