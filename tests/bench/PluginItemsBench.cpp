// Restores configurations in this process, the way VelostraConsole.exe does,
// round after round in turn, and prints the median time of each. The first
// names the base configuration; each other one adds N plug-in items of one id
// to it (N given before its path), and its line gives the cost per item:
// (median - base median) / N. Run from the program folder.
//   velostra_bench_items.exe <rounds> <base config> (<items> <config>)...
// The console's own lines go to standard output; the figures to standard error.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/CProcessorConsole.h"
#include "console/ConfigurationFolder.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Restore(const std::wstring& path) {
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::int32_t exitCode = -1;
    {
        velostra::ui::console::CProcessorConsole console(velostra::ui::console::ConfigurationFolder(path));
        console.Run(path);
        exitCode = console.GetExitCode();
    }
    QueryPerformanceCounter(&end);
    // A figure of failing items would measure the error path.
    if (exitCode != 0) {
        std::fwprintf(stderr, L"restore of %ls did not succeed (exit code %d)\n", path.c_str(), exitCode);
        ExitProcess(2);
    }
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fwprintf(stderr, L"usage: %ls <rounds> <base config> (<items> <config>)...\n", argv[0]);
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int rounds = _wtoi(argv[1]);
    std::vector<std::wstring> paths{argv[2]};
    std::vector<int> counts{0};
    for (int i = 3; i + 1 < argc; i += 2) {
        counts.push_back(_wtoi(argv[i]));
        paths.push_back(argv[i + 1]);
    }
    std::vector<std::vector<double>> times(paths.size());
    // Round -1 warms COM, MSXML, the plug-in's libraries and the files.
    for (int round = -1; round < rounds; ++round) {
        for (size_t i = 0; i < paths.size(); ++i) {
            const double ms = Restore(paths[i]);
            if (round >= 0) {
                times[i].push_back(ms);
            }
        }
    }
    const double base = Median(times[0]);
    std::fwprintf(stderr, L"no plug-in items: %.1f ms\n", base);
    for (size_t i = 1; i < paths.size(); ++i) {
        const double ms = Median(times[i]);
        std::fwprintf(stderr, L"%5d items: %8.1f ms, %.3f ms per item\n", counts[i], ms, (ms - base) / counts[i]);
    }
    CoUninitialize();
    return 0;
}
