#include "plugins/Tanglemoor.RemoteAssistance/RemoteAssistanceTools.h"

#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "foundation/UniqueHandle.h"
#include "platform/process/ThreadUserProcess.h"
#include "plugins/support/Exception.h"

namespace RemoteAssistanceTools {

namespace {

using velostra::UniqueFileHandle;
using velostra::UniqueKernelHandle;

constexpr DWORD kPollMilliseconds = 50;

[[noreturn]] void ThrowSystemError(const wchar_t* call) {
    throw VelostraCppLib::Exception(L"SystemError", call);
}

std::wstring SpecialFolder(int id, const wchar_t* call) {
    wchar_t path[MAX_PATH] = L"";
    if (!::SHGetSpecialFolderPathW(nullptr, path, id, FALSE)) {
        ThrowSystemError(call);
    }
    return path;
}

void EnsureFolder(const std::wstring& path, const wchar_t* call) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return;
    }
    if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        ThrowSystemError(call);
    }
}

// A started program: its process, ended if it is still running when the
// owner gives up on it, unless the owner released it first.
class Child {
public:
    // Runs the command line as the thread's user, hidden unless show says
    // otherwise; stdOutput, when given, becomes its standard output.
    bool Start(std::wstring commandLine, WORD show, HANDLE stdOutput) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = show;
        if (stdOutput != nullptr) {
            startup.dwFlags |= STARTF_USESTDHANDLES;
            startup.hStdOutput = stdOutput;
            startup.hStdError = stdOutput;
            startup.hStdInput = nullptr;
        }
        PROCESS_INFORMATION information{};
        if (!velostra::platform::CreateProcessAsThreadUser(nullptr, commandLine.data(), stdOutput != nullptr,
                                                           CREATE_NO_WINDOW * (show == SW_HIDE), nullptr, nullptr,
                                                           &startup, &information)) {
            return false;
        }
        UniqueKernelHandle thread(information.hThread);
        process_.reset(information.hProcess);
        return true;
    }

    HANDLE Handle() const { return process_.get(); }

    // Ends a process nobody waits for any more.
    void Abandon() {
        if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.get(), ERROR_TIMEOUT);
            ::WaitForSingleObject(process_.get(), 5000);
        }
        process_.reset();
    }

    // Lets a program that is meant to outlive us go on: only our handle
    // is closed.
    void Release() { process_.reset(); }

    ~Child() { Abandon(); }

private:
    UniqueKernelHandle process_;
};

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// The file can be opened while only readers share it: nobody writes to it.
bool IsComplete(const std::wstring& path) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

}  // namespace

std::wstring SystemFolder() {
    return SpecialFolder(CSIDL_SYSTEM, L"SHGetSpecialFolderPath(CSIDL_SYSTEM)");
}

std::wstring WorkFolder() {
    const std::wstring tanglemoor =
        SpecialFolder(CSIDL_LOCAL_APPDATA, L"SHGetSpecialFolderPath(CSIDL_LOCAL_APPDATA)") + L"\\Tanglemoor";
    EnsureFolder(tanglemoor, L"CreateDirectory(AppLocalTanglemoorDir)");
    const std::wstring velostra = tanglemoor + L"\\Velostra";
    EnsureFolder(velostra, L"CreateDirectory(AppLocalVelostraDir)");
    return velostra;
}

bool IsProcessRunning(const std::wstring& imageName, DWORD timeoutMilliseconds) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    UniqueKernelHandle readEnd;
    UniqueKernelHandle writeEnd;
    if (!::CreatePipe(readEnd.put(), writeEnd.put(), &inheritable, 0) ||
        !::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
        return false;
    }
    Child tasklist;
    const std::wstring line =
        L"\"" + SystemFolder() + L"\\tasklist.exe\" /NH /FI \"IMAGENAME eq " + imageName + L"\"";
    const bool started = tasklist.Start(line, SW_HIDE, writeEnd.get());
    // Only the child writes now: its end closes the pipe.
    writeEnd.reset();
    if (!started) {
        return false;
    }
    std::string output;
    const ULONGLONG end = ::GetTickCount64() + timeoutMilliseconds;
    for (;;) {
        DWORD available = 0;
        if (::PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char block[1024];
            DWORD read = 0;
            if (::ReadFile(readEnd.get(), block, sizeof(block), &read, nullptr) && read > 0) {
                output.append(block, read);
            }
            continue;
        }
        if (::WaitForSingleObject(tasklist.Handle(), 0) == WAIT_OBJECT_0) {
            // Exited; anything still in the pipe was read above, unless it
            // arrived just now.
            DWORD read = 0;
            char block[1024];
            while (::PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
                   ::ReadFile(readEnd.get(), block, sizeof(block), &read, nullptr) && read > 0) {
                output.append(block, read);
            }
            break;
        }
        if (::GetTickCount64() >= end) {
            return false;
        }
        ::WaitForSingleObject(tasklist.Handle(), kPollMilliseconds);
    }
    const std::wstring image = Lower(imageName);
    std::wstring text(output.size(), L'\0');
    const int length = ::MultiByteToWideChar(CP_ACP, 0, output.data(), static_cast<int>(output.size()), text.data(),
                                             static_cast<int>(text.size()));
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return Lower(text).find(image) != std::wstring::npos;
}

std::wstring CreateIncidentFile(const std::wstring& workFolder, int checks, DWORD checkInterval) {
    const std::wstring program = SystemFolder() + L"\\msra.exe";
    const std::wstring invitation = workFolder + L"\\invitation.msrcincident";
    ::DeleteFileW(invitation.c_str());
    if (IsProcessRunning(L"msra.exe")) {
        throw VelostraCppLib::Exception(L"LaunchedRemoteAssistance", L"");
    }
    Child msra;
    if (msra.Start(L"\"" + program + L"\" /saveasfile \"" + invitation + L"\"", SW_SHOWNORMAL, nullptr)) {
        for (int i = 0; i < checks; ++i) {
            ::Sleep(checkInterval);
            if (::GetFileAttributesW(invitation.c_str()) != INVALID_FILE_ATTRIBUTES && IsComplete(invitation)) {
                // Remote Assistance waits for the assistant to connect
                // through this invitation: it must outlive the plug-in.
                msra.Release();
                return invitation;
            }
        }
    }
    // No usable invitation: a Remote Assistance still running would only
    // hold a session nobody was invited to and make the next attempt fail
    // as "already running", so it ends with the attempt.
    throw VelostraCppLib::Exception(L"FailedToCreateIncidentFile", invitation);
}

std::wstring CollectClientInfo(const std::wstring& workFolder, DWORD timeoutMilliseconds) {
    const std::wstring path = workFolder + L"\\ClientInfo.txt";
    ::DeleteFileW(path.c_str());
    std::wstring written;
    {
        SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
        UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            return std::wstring();
        }
        // ipconfig by its full path, its output straight into the file: no
        // command interpreter reads the path.
        Child ipconfig;
        if (!ipconfig.Start(L"\"" + SystemFolder() + L"\\ipconfig.exe\" /all", SW_HIDE, file.get())) {
            return std::wstring();
        }
        if (::WaitForSingleObject(ipconfig.Handle(), timeoutMilliseconds) == WAIT_OBJECT_0) {
            written = path;
        }
    }
    return written;
}

}  // namespace RemoteAssistanceTools
