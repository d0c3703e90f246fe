#pragma once
#include <windows.h>
#include <ras.h>

#include <memory>
#include <string>
#include <vector>

#include "core/network/RasConnectionStatus.h"
#include "core/network/RasService.h"

namespace velostra::core {

// One dial-up or VPN entry of a Windows phone book (rasphone.pbk, UTF-8): its
// name, whose phone book it is in ("SYSTEM" for all users, "USER"), the lines
// of its section, and its state (live) or the state to restore (stored).
class RasEntry {
public:
    // The phone book is the one of that type; ras defaults to the system's.
    RasEntry(const std::wstring& name, const std::wstring& type, std::shared_ptr<RasService> ras = nullptr);
    RasEntry(const std::wstring& name, const std::wstring& type, const std::wstring& phoneBookPath,
             std::shared_ptr<RasService> ras = nullptr);
    virtual ~RasEntry();
    RasEntry(const RasEntry&) = default;
    RasEntry& operator=(const RasEntry&) = default;

    std::wstring GetName() const { return name_; }
    std::wstring GetType() const { return type_; }
    int GetConnect() const { return connect_; }
    void SetConnect(int connect) { connect_ = connect; }
    std::wstring GetPhoneBookPath() const { return phoneBookPath_; }
    const std::vector<std::wstring>& GetPhoneBookLines() const { return phoneBookLines_; }

    // The phone-book file of the current user ("USER") or of all users.
    static std::wstring GetPhoneBookPath(const std::wstring& type);
    // Every entry of this PC with its section and live state.
    static std::vector<RasEntry> GetSystemRasEntries(std::shared_ptr<RasService> ras = nullptr);

    // Reads the entry's section from its phone book, and its live state.
    void LoadPhoneBookEntry();
    // Writes the section back; it then stands last in the file, after one
    // empty line. Sections that would break the file's structure are refused.
    void SavePhoneBookEntry() const;
    // The section's lines from a text (split at line feeds, empty lines kept).
    void SetPhoneBookEntry(const std::wstring& text);
    // Every line followed by a line feed.
    std::wstring GetPhoneBookText() const;

    // The text after "Device=" of the section, or empty.
    std::wstring GetDevice() const;
    // The entry's active connection, or null.
    HRASCONN GetHandle() const;
    int GetCurrentStatus() const;
    // Dials with the saved credentials, or through the system's dialog when
    // none are saved. False when the user cancelled the dialog.
    bool Connect(HWND owner);
    // Hangs up the active connection, if any, without waiting for it to close.
    bool Disconnect();

private:
    std::wstring phoneBookPath_;
    std::wstring name_;
    std::wstring type_;
    int connect_ = RasConnectionStatus_NotConnected;
    std::vector<std::wstring> phoneBookLines_;
    std::shared_ptr<RasService> ras_;
};

}  // namespace velostra::core
