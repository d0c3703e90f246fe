#include "core/workers/CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

namespace velostra::core {

namespace {

const wchar_t kWhere[] = L"CommandLine::Execute";

// The shell answers a failed start in hInstApp with one of its SE_ERR_ values
// (32 or less); ShellExecuteExW then also returns FALSE, so the answer is
// what tells a missing file from a refused start.
[[noreturn]] void ThrowStartFailure(const std::wstring& command, INT_PTR answer, DWORD lastError) {
    if (answer > 0 && answer <= 32) {
        switch (answer) {
        case SE_ERR_ACCESSDENIED:
            throw AccessViolationException(kWhere, command);
        case SE_ERR_FNF:
        case SE_ERR_PNF:
            throw NotFoundException(kWhere, command);
        default:
            throw RuntimeException(kWhere, L"ShellExecute", static_cast<std::uint32_t>(answer));
        }
    }
    // No answer from the shell: the last error is all there is.
    switch (lastError) {
    case ERROR_ACCESS_DENIED:
        throw AccessViolationException(kWhere, command);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        throw NotFoundException(kWhere, command);
    default:
        throw RuntimeException(kWhere, L"ShellExecuteEx", lastError);
    }
}

}  // namespace

CommandLine::CommandLine(std::wstring command, std::wstring argument)
    : command(std::move(command)), argument(std::move(argument)) {}

std::uint32_t CommandLine::Execute(bool wait, const std::wstring& directory) const {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // No error box of the shell's own: a restore runs unattended and reports
    // the failure itself.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = command.c_str();
    info.lpParameters = argument.empty() ? nullptr : argument.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = SW_SHOWNORMAL;

    const BOOL started = ::ShellExecuteExW(&info);
    const DWORD lastError = ::GetLastError();
    UniqueKernelHandle process(info.hProcess);
    const INT_PTR answer = reinterpret_cast<INT_PTR>(info.hInstApp);
    if (!started || answer <= 32) {
        ThrowStartFailure(command, answer, lastError);
    }

    DWORD exitCode = 0;
    if (wait) {
        if (::WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
            throw RuntimeException(kWhere, L"WaitForSingleObject", ::GetLastError());
        }
        if (!::GetExitCodeProcess(process.get(), &exitCode)) {
            throw RuntimeException(kWhere, L"GetExitCodeProcess", ::GetLastError());
        }
    }
    return exitCode;
}

std::wstring CommandLine::ToString() const {
    return L"\"" + ReplaceAll(command, L"\"", L"") + L"\" " + argument;
}

}  // namespace velostra::core
