/*
 * Implements RasService with the rasapi32 calls, turning their record arrays into value structs.
 * Enumerate grows a record array once when the service reports it too small, and the two Enum
 * methods copy the records it returns. The EAP identity functions are fetched by name from the
 * already loaded rasapi32.dll, and the dial dialog from rasdlg.dll, which is loaded once; a
 * missing function becomes ERROR_PROC_NOT_FOUND. Dial runs RasDialW synchronously with an optional
 * EAP extension and hangs up any handle a failed dial leaves. System returns one shared instance.
 */
#include "core/network/SystemRasService.h"

#include <rasdlg.h>
#include <raserror.h>

namespace velostra::core {
namespace {

using RasGetEapUserIdentityFunction = DWORD(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, HWND, RASEAPUSERIDENTITYW**);
using RasFreeEapUserIdentityFunction = VOID(WINAPI*)(RASEAPUSERIDENTITYW*);
using RasDialDlgFunction = BOOL(WINAPI*)(LPWSTR, LPWSTR, LPWSTR, RASDIALDLG*);

FARPROC RasApiFunction(const char* name) {
    // GetModuleHandleW finds rasapi32.dll only because this file already links against it for the
    // direct Ras calls; it adds no reference, so nothing needs freeing.
    HMODULE module = ::GetModuleHandleW(L"rasapi32.dll");
    return module != nullptr ? ::GetProcAddress(module, name) : nullptr;
}

FARPROC RasDialogFunction(const char* name) {
    // Loaded on first use and kept for the life of the process.
    static const HMODULE module = ::LoadLibraryW(L"rasdlg.dll");
    return module != nullptr ? ::GetProcAddress(module, name) : nullptr;
}

// The RAS calls fill arrays of records whose first record carries the size;
// they ask for more room with ERROR_BUFFER_TOO_SMALL and the byte count.
template <typename Record, typename Call>
DWORD Enumerate(std::vector<Record>& records, DWORD initialCount, Call call) {
    // Only the first record needs dwSize; the service reads the record layout from it.
    records.assign(initialCount, Record{});
    records[0].dwSize = sizeof(Record);
    DWORD bytes = static_cast<DWORD>(records.size() * sizeof(Record));
    DWORD count = 0;
    DWORD result = call(records.data(), &bytes, &count);
    // Only one retry is made. Example: with 600-byte records and 2,000 bytes requested, 2000 / 600
    // + 1 = 4 records (2,400 bytes) are allocated, and the +1 covers the remainder lost to integer
    // division.
    if (result == ERROR_BUFFER_TOO_SMALL) {
        records.assign(bytes / sizeof(Record) + 1, Record{});
        records[0].dwSize = sizeof(Record);
        bytes = static_cast<DWORD>(records.size() * sizeof(Record));
        count = 0;
        result = call(records.data(), &bytes, &count);
    }
    // On any failure the vector is emptied, so callers never see zero-filled records; on success
    // it is cut to the count the service filled.
    records.resize(result == ERROR_SUCCESS ? count : 0);
    return result;
}

}  // namespace

DWORD SystemRasService::EnumEntries(std::vector<EntryInfo>& entries) {
    std::vector<RASENTRYNAMEW> names;
    DWORD result = Enumerate(names, 3, [](RASENTRYNAMEW* buffer, DWORD* bytes, DWORD* count) {
        // A null phone book lists the entries of every phone book; REN_AllUsers then marks the
        // entries of the all-users one.
        return ::RasEnumEntriesW(nullptr, nullptr, buffer, bytes, count);
    });
    // Cleared even when enumeration failed, so an error comes back with an empty list.
    entries.clear();
    for (const auto& name : names) {
        entries.push_back({name.szEntryName, name.szPhonebookPath, (name.dwFlags & REN_AllUsers) != 0});
    }
    return result;
}

DWORD SystemRasService::EnumConnections(std::vector<ConnectionInfo>& connections) {
    std::vector<RASCONNW> found;
    DWORD result = Enumerate(found, 5, [](RASCONNW* buffer, DWORD* bytes, DWORD* count) {
        return ::RasEnumConnectionsW(buffer, bytes, count);
    });
    connections.clear();
    for (const auto& connection : found) {
        connections.push_back({connection.hrasconn, connection.szEntryName, connection.szPhonebook});
    }
    return result;
}

DWORD SystemRasService::GetConnectState(HRASCONN connection, RASCONNSTATE& state) {
    RASCONNSTATUSW status{};
    status.dwSize = sizeof(status);
    DWORD result = ::RasGetConnectStatusW(connection, &status);
    // The state is written only on success.
    if (result == ERROR_SUCCESS) {
        state = status.rasconnstate;
    }
    return result;
}

DWORD SystemRasService::GetEntryDialParams(const std::wstring& phoneBook, RASDIALPARAMSW& params,
                                           BOOL& passwordSaved) {
    // The caller must fill params.dwSize and params.szEntryName before the call.
    return ::RasGetEntryDialParamsW(phoneBook.c_str(), &params, &passwordSaved);
}

DWORD SystemRasService::GetEapUserIdentity(const std::wstring& phoneBook, const std::wstring& entry,
                                           EapIdentity& identity) {
    auto get = reinterpret_cast<RasGetEapUserIdentityFunction>(RasApiFunction("RasGetEapUserIdentityW"));
    auto release =
        reinterpret_cast<RasFreeEapUserIdentityFunction>(RasApiFunction("RasFreeEapUserIdentityW"));
    if (get == nullptr || release == nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    RASEAPUSERIDENTITYW* found = nullptr;
    DWORD result = get(phoneBook.c_str(), entry.c_str(), 0, nullptr, &found);
    // The identity is filled only on success with a record; the EAP bytes are copied so the record
    // can be released at once.
    if (result == ERROR_SUCCESS && found != nullptr) {
        identity.userName = found->szUserName;
        identity.eapInfo.assign(found->pbEapInfo, found->pbEapInfo + found->dwSizeofEapInfo);
    }
    // The record is released whenever the service handed one out, whatever the result.
    if (found != nullptr) {
        release(found);
    }
    return result;
}

DWORD SystemRasService::Dial(const std::wstring& phoneBook, const RASDIALPARAMSW& params,
                             const EapIdentity* identity) {
    // The copy is needed because RasDialW takes a non-const pointer, and it lets the password be
    // wiped without touching the caller's params.
    RASDIALPARAMSW dialParams = params;
    std::vector<BYTE> eapInfo;
    RASDIALEXTENSIONS extensions{};
    extensions.dwSize = sizeof(extensions);
    if (identity != nullptr) {
        // The EAP bytes are copied into a local vector that outlives the dial; an empty blob is
        // passed as a null pointer with size 0.
        eapInfo = identity->eapInfo;
        extensions.RasEapInfo.dwSizeofEapInfo = static_cast<DWORD>(eapInfo.size());
        extensions.RasEapInfo.pbEapInfo = eapInfo.empty() ? nullptr : eapInfo.data();
    }
    HRASCONN connection = nullptr;
    // Extensions go in only with an identity; a null notifier makes the call block until the dial
    // ends.
    DWORD result = ::RasDialW(identity != nullptr ? &extensions : nullptr, phoneBook.c_str(), &dialParams, 0,
                              nullptr, &connection);
    ::SecureZeroMemory(dialParams.szPassword, sizeof(dialParams.szPassword));
    // A failed dial can still leave a connection handle that holds the port.
    if (result != ERROR_SUCCESS && connection != nullptr) {
        ::RasHangUpW(connection);
    }
    return result;
}

BOOL SystemRasService::DialDialog(const std::wstring& phoneBook, const std::wstring& entry, HWND owner,
                                  DWORD& error) {
    auto dialog = reinterpret_cast<RasDialDlgFunction>(RasDialogFunction("RasDialDlgW"));
    if (dialog == nullptr) {
        error = ERROR_PROC_NOT_FOUND;
        return FALSE;
    }
    std::wstring book = phoneBook;
    std::wstring name = entry;
    RASDIALDLG info{};
    info.dwSize = sizeof(info);
    info.hwndOwner = owner;
    // TRUE means the entry connected; FALSE covers both cancel and failure, and info.dwError (0 on
    // cancel) tells them apart. The string copies exist because the dialog takes non-const LPWSTR.
    BOOL dialled = dialog(book.data(), name.data(), nullptr, &info);
    error = info.dwError;
    return dialled;
}

DWORD SystemRasService::HangUp(HRASCONN connection) {
    return ::RasHangUpW(connection);
}

std::shared_ptr<RasService> RasService::System() {
    // One instance is built on the first call and shared for the process.
    static const auto service = std::make_shared<SystemRasService>();
    return service;
}

}  // namespace velostra::core
