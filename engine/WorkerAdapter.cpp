/*
 * Runs one setting item through a capture or a restore. RunItem makes a fresh report, chooses the
 * token, calls the subclass hook, and turns any velostra::Exception into an error row and a log
 * entry. The token is found once per process and cached in globals; an elevated process with a
 * shell window impersonates that window's process for items that do not require administrator
 * rights. Helpers build sub-object error texts, fill string-table placeholders and mask stored
 * secrets in every logged or reported text.
 */
#include "engine/WorkerAdapter.h"

#include <algorithm>

#include "engine/CDetailExplore.h"
#include "foundation/ErrorLog.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

namespace velostra::ui {

namespace {

const wchar_t kEnsureWhere[] = L"WorkerAdapter::EnsureShellToken";

// Filled by the first item of the process and kept until it ends; all items
// of one process run on one thread.
UniqueKernelHandle g_shellToken;
bool g_isShellUserToken = false;

[[noreturn]] void ThrowLastError(const wchar_t* where, const wchar_t* operation) {
    throw RuntimeException(where, operation, ::GetLastError());
}

// Throws rather than assume either answer, so an unreadable elevation state fails EnsureShellToken
// instead of picking a token.
bool IsProcessElevated(HANDLE processToken) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(processToken, TokenElevation, &elevation, sizeof(elevation), &size)) {
        ThrowLastError(kEnsureWhere, L"GetTokenInformation");
    }
    return elevation.TokenIsElevated != 0;
}

// An impersonation token of the process that owns the desktop's shell window.
UniqueKernelHandle DuplicateShellToken(HWND shellWindow) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(shellWindow, &processId);
    // The ID stays 0 when the call fails, for example for a window that no longer exists.
    if (processId == 0) {
        ThrowLastError(kEnsureWhere, L"GetWindowThreadProcessId(Shell)");
    }
    UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) {
        ThrowLastError(kEnsureWhere, L"OpenProcess(Shell)");
    }
    UniqueKernelHandle token;
    if (!::OpenProcessToken(process.get(), TOKEN_DUPLICATE, token.put())) {
        ThrowLastError(kEnsureWhere, L"OpenProcessToken(Shell)");
    }
    UniqueKernelHandle duplicate;
    // The shell process's own token is a primary token; the impersonation copy is what
    // SetThreadToken can put on a thread.
    if (!::DuplicateTokenEx(token.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenImpersonation,
                            duplicate.put())) {
        ThrowLastError(kEnsureWhere, L"DuplicateTokenEx(Shell)");
    }
    return duplicate;
}

// The shell user's token on the current thread for one item; the process
// token again when the item ends, however it ends.
class ThreadImpersonation {
public:
    ThreadImpersonation(HANDLE token, const wchar_t* where) {
        if (!::SetThreadToken(nullptr, token)) {
            ThrowLastError(where, L"SetThreadToken");
        }
    }
    // Runs during stack unwinding too, so an item that throws hands the thread back to the process
    // token before RunItem's catch reports it.
    ~ThreadImpersonation() { ::RevertToSelf(); }
    ThreadImpersonation(const ThreadImpersonation&) = delete;
    ThreadImpersonation& operator=(const ThreadImpersonation&) = delete;
};

}  // namespace

WorkerAdapter::WorkerAdapter(UINT iconId, UINT nameId, UINT descriptionId)
    : iconUrl(CDetailExplore::GetResourceUrl(L"HTMLImage", static_cast<int>(iconId))),
      name(LoadResourceString(nameId)),
      description(LoadResourceString(descriptionId)) {}

WorkerAdapter::WorkerAdapter(std::wstring iconPath, std::wstring name, std::wstring description)
    : iconUrl(std::move(iconPath)), name(std::move(name)), description(std::move(description)) {}

WorkerAdapter::~WorkerAdapter() = default;

void WorkerAdapter::EnsureShellToken() {
    // Once set, the token is never read again; a failed attempt leaves it unset, so the next item
    // retries.
    if (g_shellToken) {
        return;
    }
    UniqueKernelHandle processToken;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, processToken.put())) {
        ThrowLastError(kEnsureWhere, L"OpenProcessToken");
    }
    const bool elevated = IsProcessElevated(processToken.get());
    // A process that is not elevated keeps its own token, and so does an elevated one with no
    // shell window.
    HWND shellWindow = elevated ? ::GetShellWindow() : nullptr;
    if (shellWindow != nullptr) {
        g_shellToken = DuplicateShellToken(shellWindow);
        g_isShellUserToken = true;
    } else {
        // Stored so that the early return above fires next time; g_isShellUserToken stays false,
        // so items run without impersonation.
        g_shellToken = std::move(processToken);
        g_isShellUserToken = false;
    }
}

bool WorkerAdapter::IsShellUserToken() { return g_shellToken && g_isShellUserToken; }

template <typename Operation>
std::int32_t WorkerAdapter::RunItem(const wchar_t* method, Operation operation) {
    const std::wstring where = std::wstring(L"WorkerAdapter::") + method;
    // Replaced before each call, so GetReport shows only the last read or apply, including its
    // error rows.
    report = std::make_shared<WorkerReportDocument>(name, description);
    try {
        // Items that keep the process token never need the shell user's, so
        // a missing or unreadable shell token cannot fail them.
        if (RequireAdministrator()) {
            return operation(*report);
        }
        EnsureShellToken();
        if (!IsShellUserToken()) {
            return operation(*report);
        }
        ThreadImpersonation impersonation(g_shellToken.get(), where.c_str());
        return operation(*report);
    } catch (const velostra::Exception& e) {
        // The root gets the general unexpected-error text; the exception's own message goes only
        // to the log, masked.
        AddErrorRow(*report, LoadResourceString(IDS_ERROR_UNEXPECTED));
        LogError(FormatPrintf(L"%s - %s", where.c_str(), name.c_str()), e.GetMessageText());
        return WorkerResultFailed;
    }
}

WorkerResult WorkerAdapter::SetSystemConfiguration() {
    return RunItem(L"SetSystemConfiguration",
                   [this](WorkerReportDocument& r) { return OnSetSystemConfiguration(r); });
}

std::int32_t WorkerAdapter::GetSystemConfiguration() {
    return RunItem(L"GetSystemConfiguration",
                   [this](WorkerReportDocument& r) { return OnGetSystemConfiguration(r); });
}

void WorkerAdapter::AddErrorRow(WorkerReportDocument& report, const std::wstring& text) const {
    DOMElement root = report.GetRoot();
    AddErrorRow(report, root, text);
}

void WorkerAdapter::AddErrorRow(WorkerReportDocument& report, DOMElement& entity,
                                const std::wstring& text) const {
    report.SetEntityReportType(entity, ReportType::Error);
    // The row's name is the IDS_ERROR text and its value is masked, so a secret inside an
    // exception message never reaches the report.
    report.AddAttributeTo(entity, IDS_ERROR, Masked(text));
}

std::wstring WorkerAdapter::FormatText(UINT textId, const std::wstring& value) {
    // The text may come from a satellite library: fill its placeholder by
    // hand rather than use it as a printf format.
    std::wstring text = LoadResourceString(textId);
    // Only the first %s or %d is filled; a % at the very end, or one followed by another
    // character, is passed over. Example: "Not found [%s]." with value "X" gives "Not found [X].".
    for (size_t at = text.find(L'%'); at != std::wstring::npos && at + 1 < text.size();
         at = text.find(L'%', at + 1)) {
        if (text[at + 1] == L's' || text[at + 1] == L'd') {
            return text.replace(at, 2, value);
        }
    }
    return text;
}

std::wstring WorkerAdapter::AccessDeniedForAdministratorsText(const std::wstring& target) {
    return FormatText(IDS_ERROR_ACCESS_DENIED, target) + L"\n" + LoadResourceString(IDS_ERROR_ADMINISTRATORS);
}

std::wstring WorkerAdapter::TimeoutText(std::int32_t milliseconds) {
    // Example: 90500 milliseconds give the value "90".
    return FormatText(IDS_ERROR_TIMEOUT, std::to_wstring(milliseconds / 1000));
}

std::wstring WorkerAdapter::EntryErrorText(const velostra::Exception& error, DeniedText denied) {
    if (const auto* refused = dynamic_cast<const AccessViolationException*>(&error)) {
        return denied == DeniedText::TargetForAdministrators ? AccessDeniedForAdministratorsText(refused->GetTarget())
                                                             : FormatText(IDS_ERROR_ACCESS_DENIED, refused->GetTarget());
    }
    if (const auto* missing = dynamic_cast<const NotFoundException*>(&error)) {
        return FormatText(IDS_ERROR_NOT_FOUND, missing->GetTarget());
    }
    return LoadResourceString(IDS_ERROR_UNEXPECTED);
}

bool WorkerAdapter::ApplyEntry(WorkerReportDocument& report, DOMElement& entity, const wchar_t* context,
                               DeniedText denied, const std::function<void()>& apply) const {
    try {
        apply();
        return true;
    } catch (const velostra::Exception& e) {
        AddErrorRow(report, entity, EntryErrorText(e, denied));
        // The error row holds the user text and the log holds the exception's full message, both
        // masked.
        LogError(context, e.GetMessageText());
        return false;
    }
}

void WorkerAdapter::RemoveEntry(const wchar_t* context, const std::function<void()>& remove) const {
    try {
        remove();
    } catch (const velostra::Exception& e) {
        // No error row is added, so a failed removal leaves the entity and the item's result
        // unchanged.
        LogError(context, e.GetMessageText());
    }
}

void WorkerAdapter::KeepOutOfLogs(const std::wstring& secret) {
    // Empty strings are skipped, since an empty secret would match at every position; a duplicate
    // is stored once.
    if (!secret.empty() && std::find(secrets.begin(), secrets.end(), secret) == secrets.end()) {
        secrets.push_back(secret);
    }
}

std::wstring WorkerAdapter::Masked(const std::wstring& text) const {
    std::wstring masked = text;
    for (const std::wstring& secret : secrets) {
        // The search resumes 8 characters on, just past the inserted mask, so the mask is not
        // scanned again. Example: secret "pw" in "a pw b pw" gives "a ******** b ********".
        for (size_t at = masked.find(secret); at != std::wstring::npos; at = masked.find(secret, at + 8)) {
            masked.replace(at, secret.size(), L"********");
        }
    }
    return masked;
}

void WorkerAdapter::LogError(const std::wstring& context, const std::wstring& message) const {
    ErrorLog::Write(context, Masked(message));
}

}  // namespace velostra::ui
