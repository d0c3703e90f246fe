#pragma once

#include <cstdint>
#include <string>

namespace velostra::core {

// One program or document started through the shell, as the applications
// item lists them and as the agent starts the restore program.
class CommandLine {
public:
    CommandLine(std::wstring command, std::wstring argument);
    CommandLine(const CommandLine&) = default;
    CommandLine& operator=(const CommandLine&) = default;
    virtual ~CommandLine() = default;

    // Starts the entry with the shell's default action, never showing an error
    // box of its own. With wait, blocks until the process ends and returns its
    // exit code; otherwise returns 0 at once. An empty directory leaves the
    // working directory to the shell.
    std::uint32_t Execute(bool wait, const std::wstring& directory) const;

    // "command" in double quotes (its own quotes removed), a blank, argument.
    std::wstring ToString() const;

    const std::wstring& GetCommand() const { return command; }
    const std::wstring& GetArgument() const { return argument; }

private:
    std::wstring command;
    std::wstring argument;
};

}  // namespace velostra::core
