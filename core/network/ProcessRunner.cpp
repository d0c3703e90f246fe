/*
 * Runs a command line as a hidden process whose standard output and error go to a fresh named
 * pipe, read by a PipeReader while the process runs. Run creates the pipe and starts the tool with
 * only the write end inherited. It then drops its own write end and waits up to the time limit,
 * terminating the tool once past it. Finally it drains the remaining output and returns the exit
 * code with the bytes. Failures are thrown under the one caller name in kWhere.
 */
#include "core/network/ProcessRunner.h"

#include <atomic>
#include <vector>

#include "core/network/PipeReader.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/ThrowIf.h"
#include "foundation/UniqueHandle.h"

namespace velostra::core {

namespace {

const wchar_t kWhere[] = L"Interface::ExecuteSystemUtility";
constexpr DWORD kChunkSize = PipeReader::kChunkSize;

struct AttributeListDeleter {
    void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const noexcept {
        ::DeleteProcThreadAttributeList(list);
    }
};

// A pipe whose read end we keep (overlapped) and whose write end the tool gets.
void CreateOutputPipe(UniqueFileHandle& readEnd, UniqueFileHandle& writeEnd) {
    // The process id and the counter make each name unique; for example, process 4120's third pipe
    // is velostra-tool-4120-3. FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail rather than join
    // an existing pipe of that name.
    static std::atomic<unsigned long> serial{0};
    std::wstring name = FormatPrintf(L"\\\\.\\pipe\\velostra-tool-%lu-%lu", ::GetCurrentProcessId(),
                                     ++serial);
    // One inbound instance with a kChunkSize input buffer; null security attributes keep this read
    // end non-inheritable.
    readEnd.reset(::CreateNamedPipeW(name.c_str(),
                                     PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, kChunkSize, 0,
                                     nullptr));
    if (!readEnd) {
        throw RuntimeException(kWhere, L"CreatePipe(StdOut)", ::GetLastError());
    }
    // Only the write end is inheritable; opening the name connects it to the single instance just
    // created.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    writeEnd.reset(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!writeEnd) {
        throw RuntimeException(kWhere, L"CreatePipe(StdOut)", ::GetLastError());
    }
}

PROCESS_INFORMATION StartTool(const std::wstring& commandLine, HANDLE output) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<BYTE> storage(size);
    auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    ThrowLastErrorIf(!::InitializeProcThreadAttributeList(list, 1, 0, &size), kWhere,
                     L"InitializeProcThreadAttributeList", L"");
    std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, AttributeListDeleter> owner(list);
    HANDLE inherited[] = {output};
    // The handle list limits inheritance to the write end, even though CreateProcessW is asked to
    // inherit handles.
    ThrowLastErrorIf(!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof(inherited), nullptr, nullptr),
                     kWhere, L"SetHandleInformation(StdOut)", L"");

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = list;

    // CreateProcessW may write into the command-line buffer, so it gets a writable,
    // null-terminated copy.
    std::vector<wchar_t> text(commandLine.begin(), commandLine.end());
    text.push_back(L'\0');
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, text.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                          nullptr, nullptr, &startup.StartupInfo, &process)) {
        ThrowWin32Error(kWhere, ::GetLastError(), FormatPrintf(L"CreateProcess(%s)", commandLine.c_str()),
                        commandLine);
    }
    return process;
}

[[noreturn]] void ThrowWaitFailed(const std::wstring& commandLine) {
    throw RuntimeException(kWhere, FormatPrintf(L"WaitForSingleObject(%s)", commandLine.c_str()), ::GetLastError());
}

// Ends a tool past its time limit with exit code 0xFFFFFFFF and waits for its end.
void TerminateTool(HANDLE process, const std::wstring& commandLine) {
    if (!::TerminateProcess(process, 0xFFFFFFFF)) {
        throw RuntimeException(kWhere, FormatPrintf(L"TerminateProcess(%s)", commandLine.c_str()), ::GetLastError());
    }
    if (::WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
        ThrowWaitFailed(commandLine);
    }
}

// Waits for the tool to end, at most timeoutMs, reading its output meanwhile.
void AwaitTool(HANDLE process, PipeReader& reader, DWORD timeoutMs, const std::wstring& commandLine) {
    // The remaining time is recomputed every round, so reading output never extends the limit. For
    // example, a 90000 ms limit started at tick 1000 has a deadline of 91000, and a wait at tick
    // 50000 gets 41000.
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        reader.Issue();
        ULONGLONG now = ::GetTickCount64();
        DWORD remaining = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        HANDLE waits[] = {process, reader.Event()};
        // Once the pipe has closed, its event is left out and only the process is awaited.
        DWORD count = reader.Finished() ? 1 : 2;
        DWORD wait = ::WaitForMultipleObjects(count, waits, FALSE, remaining);
        if (wait == WAIT_OBJECT_0) {
            return;
        }
        if (wait == WAIT_OBJECT_0 + 1) {
            reader.Complete();
        } else if (wait == WAIT_TIMEOUT) {
            TerminateTool(process, commandLine);
            return;
        } else {
            ThrowWaitFailed(commandLine);
        }
    }
}

class SystemProcessRunner : public ProcessRunner {
public:
    ProcessOutcome Run(const std::wstring& commandLine, DWORD timeoutMs) override;
};

}  // namespace

std::shared_ptr<ProcessRunner> ProcessRunner::System() {
    static std::shared_ptr<ProcessRunner> system = std::make_shared<SystemProcessRunner>();
    return system;
}

ProcessOutcome SystemProcessRunner::Run(const std::wstring& commandLine, DWORD timeoutMs) {
    UniqueFileHandle readEnd;
    UniqueFileHandle writeEnd;
    CreateOutputPipe(readEnd, writeEnd);
    PROCESS_INFORMATION started = StartTool(commandLine, writeEnd.get());
    UniqueKernelHandle process(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    writeEnd.reset();  // the tool holds the only writer now, so its end closes the pipe

    PipeReader reader(readEnd.get(), kWhere);
    AwaitTool(process.get(), reader, timeoutMs, commandLine);
    // Bytes the tool wrote just before ending may still sit in the pipe; Drain collects them.
    reader.Drain();

    ProcessOutcome outcome;
    ::GetExitCodeProcess(process.get(), &outcome.exitCode);
    outcome.output = reader.TakeOutput();
    return outcome;
}

}  // namespace velostra::core
