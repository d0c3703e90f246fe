#pragma once
#include <windows.h>
#include <ras.h>

#include <memory>
#include <string>
#include <vector>

namespace velostra::core {

// The Remote Access Service calls a dial-up or VPN entry makes, with system
// buffers turned into values. Results are the service's error codes. The
// system's implementation is the default; tests hand in their own.
class RasService {
public:
    struct EntryInfo {
        std::wstring name;
        std::wstring phoneBookPath;
        bool allUsers;
    };
    struct ConnectionInfo {
        HRASCONN handle;
        std::wstring entryName;
        std::wstring phoneBookPath;
    };
    // The user's EAP identity for an entry; the data goes to the dial as is.
    struct EapIdentity {
        std::wstring userName;
        std::vector<BYTE> eapInfo;
    };

    virtual ~RasService() = default;

    // Entries of every phone book, in the system's order.
    virtual DWORD EnumEntries(std::vector<EntryInfo>& entries) = 0;
    virtual DWORD EnumConnections(std::vector<ConnectionInfo>& connections) = 0;
    virtual DWORD GetConnectState(HRASCONN connection, RASCONNSTATE& state) = 0;
    // params.szEntryName names the entry.
    virtual DWORD GetEntryDialParams(const std::wstring& phoneBook, RASDIALPARAMSW& params,
                                     BOOL& passwordSaved) = 0;
    virtual DWORD GetEapUserIdentity(const std::wstring& phoneBook, const std::wstring& entry,
                                     EapIdentity& identity) = 0;
    // Dials synchronously; identity may be null.
    virtual DWORD Dial(const std::wstring& phoneBook, const RASDIALPARAMSW& params,
                       const EapIdentity* identity) = 0;
    // The system's dial dialog; error receives its error (0 when cancelled).
    virtual BOOL DialDialog(const std::wstring& phoneBook, const std::wstring& entry, HWND owner,
                            DWORD& error) = 0;
    virtual DWORD HangUp(HRASCONN connection) = 0;

    static std::shared_ptr<RasService> System();
};

}  // namespace velostra::core
