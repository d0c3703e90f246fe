#pragma once

#include <vector>

#include "core/workers/CommandLine.h"
#include "core/workers/Worker.h"

namespace velostra::core {

// The applications item: programs and documents started after a restore.
// Nothing is read from the system; the entries come from the configuration
// or the wizard, and the adapter starts them one by one.
class ExecutionWorker : public Worker {
public:
    ExecutionWorker() = default;

    bool RequireAdministrator() const override { return false; }

    const std::vector<CommandLine>& GetCommandLines() const { return commandLines; }
    void Append(const CommandLine& commandLine) { commandLines.push_back(commandLine); }

private:
    std::vector<CommandLine> commandLines;
};

}  // namespace velostra::core
