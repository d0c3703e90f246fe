// Runs command lines round after round, in turn, and prints the median wall
// time of each, measured from process creation to exit. Interleaving the
// commands spreads the noise of a busy machine over all of them.
//   velostra_bench_timer.exe <rounds> <warm-up rounds> <command line>...
// Prints one line per command: "<median ms> <command line>", then, for two
// or more commands, the median over rounds of first/second as "ratio <x>".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Waits, with a limit, until every process the run started has ended, so
// that a program left running by one run (an application a restore starts
// without waiting) does not slow the next. Not part of the figure.
void WaitUntilEmpty(HANDLE job) {
    for (int waited = 0; waited < 30000; waited += 10) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                       nullptr) ||
            accounting.ActiveProcesses == 0) {
            return;
        }
        Sleep(10);
    }
}

double Run(const std::wstring& commandLine) {
    std::wstring line = commandLine;
    STARTUPINFOW startup{sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // What the programs print is not part of the figure.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    PROCESS_INFORMATION process{};
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process)) {
        std::fwprintf(stderr, L"cannot start: %ls (%lu)\n", commandLine.c_str(), GetLastError());
        ExitProcess(2);
    }
    if (job) {
        AssignProcessToJobObject(job, process.hProcess);
    }
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    if (job) {
        WaitUntilEmpty(job);
        CloseHandle(job);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(nul);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fwprintf(stderr, L"usage: %ls <rounds> <warm-up rounds> <command line>...\n", argv[0]);
        return 1;
    }
    const int rounds = _wtoi(argv[1]);
    const int warmUp = _wtoi(argv[2]);
    const std::vector<std::wstring> commands(argv + 3, argv + argc);
    // On Windows the desktop always exists. Wine starts it with the first
    // process that needs it and ends it when the last one leaves, so without
    // this every run would pay for starting the desktop process.
    GetDesktopWindow();
    std::vector<std::vector<double>> times(commands.size());
    std::vector<double> ratios;
    for (int round = -warmUp; round < rounds; ++round) {
        // Every other round runs the commands in reverse order: a run is a
        // little slower or faster for what ran just before it, and this
        // spreads that over all of them.
        std::vector<double> these(commands.size());
        for (size_t k = 0; k < commands.size(); ++k) {
            const size_t i = round % 2 == 0 ? k : commands.size() - 1 - k;
            these[i] = Run(commands[i]);
        }
        if (round < 0) {
            continue;
        }
        for (size_t i = 0; i < commands.size(); ++i) {
            times[i].push_back(these[i]);
        }
        if (commands.size() >= 2) {
            ratios.push_back(these[0] / these[1]);
        }
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        std::wprintf(L"%.1f %ls\n", Median(times[i]), commands[i].c_str());
    }
    if (!ratios.empty()) {
        std::wprintf(L"ratio %.3f\n", Median(ratios));
    }
    return 0;
}
