/*
 * Starts a configured command for the signed-in user. Start checks whether the calling thread is
 * impersonating. Without a thread token, the CommandLine runs itself through Execute. With one,
 * StartAsUser builds a full command line and passes it to CreateProcessAsThreadUser.
 * BuildCommandLine sends URLs and non-program files through the shell association for their scheme
 * or extension. It follows a shortcut once to its target, and it quotes a program and appends the
 * argument. Start errors become not-found, access or runtime exceptions carrying the command's
 * text.
 */
#include "engine/ApplicationLauncher.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <vector>

#include "foundation/Exception.h"
#include "foundation/UniqueHandle.h"
#include "platform/process/ThreadUserProcess.h"

namespace velostra::ui {

namespace {

const wchar_t kWhere[] = L"ApplicationLauncher::Start";

// File-not-found and path-not-found become NotFoundException, and access denied becomes
// AccessViolationException; any other code is reported with the failed operation's name.
[[noreturn]] void ThrowStartError(DWORD error, const wchar_t* operation, const std::wstring& command) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        throw NotFoundException(kWhere, command);
    case ERROR_ACCESS_DENIED:
        throw AccessViolationException(kWhere, command);
    default:
        throw RuntimeException(kWhere, operation, error);
    }
}

// Removes every quote, not only surrounding ones; for example, "C:\A B\x.exe" becomes C:\A
// B\x.exe.
std::wstring Unquoted(const std::wstring& text) {
    std::wstring result;
    for (wchar_t c : text) {
        if (c != L'"') {
            result.push_back(c);
        }
    }
    return result;
}

bool IsProgram(const std::wstring& command) {
    const wchar_t* extension = ::PathFindExtensionW(command.c_str());
    // The empty extension counts as a program, so a bare name such as notepad is started directly
    // instead of being looked up as a document.
    for (const wchar_t* program : {L"", L".exe", L".com", L".bat", L".cmd"}) {
        if (::lstrcmpiW(extension, program) == 0) {
            return true;
        }
    }
    return false;
}

// The registered command of the association (an extension or a URL scheme)
// with %1 / %L as the document and %* as the argument, as the shell's
// default verb would run it.
std::wstring AssociatedCommandLine(const std::wstring& association, const std::wstring& document,
                                   const std::wstring& argument) {
    wchar_t verb[4096] = L"";
    DWORD length = ARRAYSIZE(verb);
    // ASSOCF_NOTRUNCATE makes a command longer than the 4096-character buffer fail instead of
    // being cut short.
    const HRESULT hr =
        ::AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, association.c_str(), nullptr, verb, &length);
    if (FAILED(hr)) {
        throw RuntimeException(kWhere, L"AssocQueryString", static_cast<std::uint32_t>(hr));
    }
    std::wstring line;
    bool documentPlaced = false;
    for (const wchar_t* p = verb; *p != L'\0'; ++p) {
        // A lone % at the very end is copied as it stands.
        if (*p != L'%' || p[1] == L'\0') {
            line.push_back(*p);
            continue;
        }
        // Steps onto the code letter; the loop's own increment then moves past it.
        const wchar_t code = *++p;
        if (code == L'1' || code == L'l' || code == L'L') {
            line += document;
            documentPlaced = true;
        } else if (code == L'*') {
            line += argument;
        } else if (code == L'%') {
            line.push_back(L'%');
        }
        // Other placeholders (item ids, hot keys) have nothing to stand for.
    }
    // A command without a document placeholder gets the document appended in quotes. For example,
    // the command app.exe with C:\a.txt gives app.exe "C:\a.txt".
    if (!documentPlaced) {
        line += L" \"" + document + L"\"";
    }
    return line;
}

void RequireFile(const std::wstring& path, const std::wstring& command) {
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // A missing file is reported with the command exactly as the entry gave it.
        ThrowStartError(::GetLastError(), L"GetFileAttributes", command);
    }
}

// A shortcut holds no verb of its own: the shell starts its target with the
// shortcut's arguments, and so do we, with the entry's argument after them.
core::CommandLine ShortcutTarget(const std::wstring& shortcut, const std::wstring& argument) {
    using Microsoft::WRL::ComPtr;
    ComPtr<IShellLinkW> link;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(link.GetAddressOf()));
    ComPtr<IPersistFile> file;
    if (SUCCEEDED(hr)) {
        // Each step runs only if the previous one succeeded, so the single check below reports the
        // first failed HRESULT.
        hr = link.As(&file);
    }
    if (SUCCEEDED(hr)) {
        hr = file->Load(shortcut.c_str(), STGM_READ);
    }
    wchar_t target[MAX_PATH] = L"";
    wchar_t arguments[INFOTIPSIZE] = L"";
    if (SUCCEEDED(hr)) {
        hr = link->GetPath(target, MAX_PATH, nullptr, 0);
    }
    if (SUCCEEDED(hr)) {
        hr = link->GetArguments(arguments, INFOTIPSIZE);
    }
    if (FAILED(hr)) {
        throw RuntimeException(kWhere, L"IShellLink", static_cast<std::uint32_t>(hr));
    }
    if (target[0] == L'\0') {
        // A shortcut to something that is not a file (a shell folder).
        throw RuntimeException(kWhere, L"IShellLink::GetPath", ERROR_NO_ASSOCIATION);
    }
    std::wstring all = arguments;
    if (!argument.empty()) {
        // The entry's argument goes after the shortcut's own; for example, -x and y give -x y.
        all += (all.empty() ? L"" : L" ") + argument;
    }
    return core::CommandLine(target, all);
}

bool HasExtension(const std::wstring& path, const wchar_t* extension) {
    return ::lstrcmpiW(::PathFindExtensionW(path.c_str()), extension) == 0;
}

std::wstring BuildCommandLine(const core::CommandLine& entry, bool followShortcut = true) {
    const std::wstring command = Unquoted(entry.GetCommand());
    // An address opens with its scheme's program; its dots are no extension.
    if (::PathIsURLW(command.c_str())) {
        // The scheme is the text before the first colon; for example, mailto:a@b is looked up as
        // mailto.
        return AssociatedCommandLine(command.substr(0, command.find(L':')), command, entry.GetArgument());
    }
    if (!IsProgram(command)) {
        RequireFile(command, entry.GetCommand());
        if (followShortcut && HasExtension(command, L".lnk")) {
            // Passing false stops a shortcut whose target is itself a shortcut from being followed
            // again, so at most one level is resolved.
            return BuildCommandLine(ShortcutTarget(command, entry.GetArgument()), false);
        }
        return AssociatedCommandLine(::PathFindExtensionW(command.c_str()), command, entry.GetArgument());
    }
    // The program path is quoted so that spaces in it do not split it; the argument is appended
    // exactly as written.
    std::wstring line = L"\"" + command + L"\"";
    if (!entry.GetArgument().empty()) {
        line += L" " + entry.GetArgument();
    }
    return line;
}

void StartAsUser(const core::CommandLine& entry) {
    std::wstring line = BuildCommandLine(entry);
    // The line is handed over as a writable copy with its own terminator, because the call takes a
    // non-const buffer.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!platform::CreateProcessAsThreadUser(nullptr, buffer.data(), FALSE, 0, nullptr, nullptr, &startup,
                                             &process)) {
        ThrowStartError(::GetLastError(), L"CreateProcessAsUser", entry.GetCommand());
    }
    // Not waited for: only the handles are given back.
    UniqueKernelHandle thread(process.hThread);
    // Both handles close when the function returns; the child process keeps running.
    UniqueKernelHandle child(process.hProcess);
}

class SystemApplicationLauncher : public ApplicationLauncher {
public:
    void Start(const core::CommandLine& commandLine) override {
        UniqueKernelHandle impersonation;
        // With TRUE the token is opened under the process's own security context, so the check
        // does not depend on the impersonated user's access to the thread token.
        if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE, TRUE,
                               impersonation.put())) {
            const DWORD error = ::GetLastError();
            // ERROR_NO_TOKEN means the thread is not impersonating; any other failure is raised.
            if (error != ERROR_NO_TOKEN) {
                throw RuntimeException(kWhere, L"OpenThreadToken", error);
            }
            // Without impersonation the CommandLine starts itself through Execute with these fixed
            // arguments, and BuildCommandLine is not used.
            commandLine.Execute(false, std::wstring());
            return;
        }
        StartAsUser(commandLine);
    }
};

}  // namespace

ApplicationLauncher& ApplicationLauncher::System() {
    // One launcher shared by every caller; it keeps no state.
    static SystemApplicationLauncher launcher;
    return launcher;
}

}  // namespace velostra::ui
