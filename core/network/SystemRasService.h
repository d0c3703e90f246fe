#pragma once
#include "core/network/RasService.h"

namespace velostra::core {

// The Remote Access Service of this PC. RasGetEapUserIdentityW and the dial
// dialog are looked up at run time: not every implementation of the service
// provides them, and a missing one must stay an ordinary error.
class SystemRasService : public RasService {
public:
    DWORD EnumEntries(std::vector<EntryInfo>& entries) override;
    DWORD EnumConnections(std::vector<ConnectionInfo>& connections) override;
    DWORD GetConnectState(HRASCONN connection, RASCONNSTATE& state) override;
    DWORD GetEntryDialParams(const std::wstring& phoneBook, RASDIALPARAMSW& params, BOOL& passwordSaved) override;
    DWORD GetEapUserIdentity(const std::wstring& phoneBook, const std::wstring& entry,
                             EapIdentity& identity) override;
    DWORD Dial(const std::wstring& phoneBook, const RASDIALPARAMSW& params, const EapIdentity* identity) override;
    BOOL DialDialog(const std::wstring& phoneBook, const std::wstring& entry, HWND owner, DWORD& error) override;
    DWORD HangUp(HRASCONN connection) override;
};

}  // namespace velostra::core
