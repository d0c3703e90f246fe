#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "foundation/Guid.h"

namespace velostra::core {

// Who an adapter is: its alias (the name netsh and the user see), its interface
// GUID and its interface index (-1 when the system gives none).
class InterfaceIdentity {
public:
    // Asks the system for the index through the interface LUID.
    InterfaceIdentity(const std::wstring& name, const Guid& id);
    InterfaceIdentity(const std::wstring& name, const Guid& id, int index);

    const std::wstring& GetName() const { return name_; }
    const Guid& GetGuid() const { return id_; }
    int GetIndex() const { return index_; }
    // "{XXXXXXXX-...}", upper case.
    std::wstring GetId() const { return id_.ToString(); }

    std::wstring GetNetBTKeyPath() const;
    std::wstring GetTcpipKeyPath() const;
    std::wstring GetTcpip6KeyPath() const;

private:
    std::wstring name_;
    Guid id_;
    int index_ = -1;
};

// The protocol keys the adapters' own keys hang below; the network-interface
// worker reads and writes its global settings there too.
extern const wchar_t kNetBTParametersKeyPath[];
extern const wchar_t kTcpipParametersKeyPath[];
extern const wchar_t kTcpip6ParametersKeyPath[];
extern const wchar_t kTcpipLinkageKeyPath[];
extern const wchar_t kTcpip6LinkageKeyPath[];

}  // namespace velostra::core
