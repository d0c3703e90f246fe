#pragma once
#include <string>

namespace velostra::agent {

// How the agent starts the restore program on a saved configuration: the
// restore program beside the agent, with the quoted config.xml path and
// "/agent".
struct RestoreCommand {
    std::wstring program;
    std::wstring argument;

    // A name that is not one plain folder name could point the restore
    // program anywhere: it throws InvalidFormatException instead.
    static RestoreCommand For(const std::wstring& configurationName);
};

}  // namespace velostra::agent
