#pragma once
#include <functional>
#include <string>
#include <vector>

namespace velostra::ui::processor {

// The restore program's command line: Velostra "<config.xml path>" [/agent].
struct StartupArguments {
    // The longest configuration path the program accepts.
    static constexpr size_t MaxPathLength = 259;

    std::wstring path;
    // Started by the agent: the second argument is exactly "/agent".
    bool byAgent = false;

    // arguments: the command line's arguments after the program name. A
    // missing first argument leaves path empty; further arguments are ignored.
    static StartupArguments Parse(const std::vector<std::wstring>& arguments);
    // The arguments of this process's command line.
    static std::vector<std::wstring> ProcessArguments();

    // 1 to MaxPathLength characters.
    bool HasValidPath() const { return !path.empty() && path.size() <= MaxPathLength; }
};

// The folder of a configuration path, ending in a backslash; the current
// directory when the path names no folder. No length limit applies.
std::wstring ConfigurationFolder(const std::wstring& path,
                                 const std::function<std::wstring()>& currentDirectory);
std::wstring ConfigurationFolder(const std::wstring& path);

// The process's current directory, of any length.
std::wstring CurrentDirectory();

}  // namespace velostra::ui::processor
