#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/WorkerReportDocument.h"
#include "foundation/Exception.h"

namespace velostra::ui {

// What applying an item gave: above 0 done, 2 done but effective only after a
// restart, 0 and below failed. Plug-ins pass their own value through, so any
// number can arrive.
using WorkerResult = std::int32_t;
constexpr WorkerResult WorkerResultFailed = 0;
constexpr WorkerResult WorkerResultSucceeded = 1;
constexpr WorkerResult WorkerResultRebootRequired = 2;

// Shared user texts of item errors.
enum ErrorTextId : UINT {
    IDS_ERROR = 15872,                   // "Error": name of every error row
    IDS_ERROR_NOT_FOUND = 15873,         // "Not found [%s]."
    IDS_ERROR_UNEXPECTED = 15874,        // "Unexpected error occurred."
    IDS_ERROR_ACCESS_DENIED = 15875,     // "Denied access to [%s]."
    IDS_ERROR_ADMINISTRATORS = 15876,    // "This operation is granted only with Administrators."
    IDS_ERROR_INVALID_FORMAT = 15877,    // "Invalid format [%s]."
    IDS_ERROR_DOMAIN_ADMINS = 15878,
    IDS_ERROR_RENAME_AND_JOIN = 15879,
    IDS_ERROR_LINK_CONNECTION = 15880,   // "Cannot establish a connection of [%s]."
    IDS_ERROR_TIMEOUT = 15881,           // "Operation timed out. (%d sec)"
};

// Puts one setting item into a capture or a restore: gives it a display name,
// a description and an icon, runs it under the right token and records what
// was done in the item's report. Every velostra::Exception of an item ends in
// an adapter, so one failing item never stops the others.
//
// Token rule: in an elevated process with a signed-in shell user, items that
// do not need administrator rights run impersonating that user (so the user's
// drives, Internet settings, printer and desktop are the ones changed);
// everything else runs under the process token.
class WorkerAdapter {
public:
    virtual ~WorkerAdapter();
    WorkerAdapter(const WorkerAdapter&) = delete;
    WorkerAdapter& operator=(const WorkerAdapter&) = delete;

protected:
    // Capture: reads the running system into the worker; 1 on success.
    virtual std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) = 0;
    // Restore: applies the worker's settings and fills the report.
    virtual WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) = 0;

public:
    // True when the item must keep the elevated process token.
    virtual bool RequireAdministrator() const { return false; }

    // One item of a restore / of a capture, each with a fresh report.
    WorkerResult SetSystemConfiguration();
    std::int32_t GetSystemConfiguration();

    // Finds the token that user items run under, once per process. Throws
    // RuntimeException and stays unset when a step fails.
    static void EnsureShellToken();
    // True once EnsureShellToken found a signed-in shell user of an elevated
    // process (false before, or when items run under the process token).
    static bool IsShellUserToken();

    std::wstring GetName() const { return name; }
    std::wstring GetDescription() const { return description; }
    std::wstring GetIconUrl() const { return iconUrl; }
    // The report of the last read or apply (null before the first).
    std::shared_ptr<WorkerReportDocument> GetReport() const { return report; }

    // The string-table text with its one placeholder (%s or %d) filled; the
    // text may come from a satellite library, so it is never a format.
    static std::wstring FormatText(UINT textId, const std::wstring& value);

protected:
    // Built-in items: the icon is the HTMLIMAGE resource iconId, name and
    // description the string-table texts, read once now.
    WorkerAdapter(UINT iconId, UINT nameId, UINT descriptionId);
    // Plug-in items: taken as they are.
    WorkerAdapter(std::wstring iconPath, std::wstring name, std::wstring description);

    // Error rows of the catch sites: the element's reportType becomes "error"
    // and a row named "Error" holds the text.
    void AddErrorRow(WorkerReportDocument& report, const std::wstring& text) const;
    void AddErrorRow(WorkerReportDocument& report, DOMElement& entity, const std::wstring& text) const;

    // 15875 with the target, a line feed, then 15876.
    static std::wstring AccessDeniedForAdministratorsText(const std::wstring& target);
    // 15881 with whole seconds (milliseconds / 1000, rounded down).
    static std::wstring TimeoutText(std::int32_t milliseconds);

    // How a refused sub-object is worded: an item that needs administrator
    // rights adds that only administrators may do it.
    enum class DeniedText { Target, TargetForAdministrators };
    // One sub-object of an item (an application, a drive, a share) so that a
    // failing one never stops the next: runs apply, and a velostra::Exception
    // becomes the entity's error row (access denied and not found name the
    // target, any other kind is unexpected) and a log entry under context.
    // False when apply failed.
    bool ApplyEntry(WorkerReportDocument& report, DOMElement& entity, const wchar_t* context, DeniedText denied,
                    const std::function<void()>& apply) const;
    // A sub-object the configuration does not hold: removed, and a failure
    // only logged, since the item is judged by what it adds.
    void RemoveEntry(const wchar_t* context, const std::function<void()>& remove) const;

    // A password or key the item holds: masked in every log entry and error
    // row of this adapter, whatever text a lower layer put into a message.
    void KeepOutOfLogs(const std::wstring& secret);
    // ErrorLog::Write of the message with the secrets masked.
    void LogError(const std::wstring& context, const std::wstring& message) const;
    // The text with the secrets masked.
    std::wstring Masked(const std::wstring& text) const;

private:
    // The error row text of a failed sub-object.
    static std::wstring EntryErrorText(const velostra::Exception& error, DeniedText denied);

    template <typename Operation>
    std::int32_t RunItem(const wchar_t* method, Operation operation);

    std::wstring iconUrl;
    std::wstring name;
    std::wstring description;
    std::shared_ptr<WorkerReportDocument> report;
    std::vector<std::wstring> secrets;
};

}  // namespace velostra::ui
