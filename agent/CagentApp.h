#pragma once
#include <windows.h>

#include <memory>

#include "platform/app/ProgramStartup.h"

namespace velostra::agent {

class CAgentDialog;
class NetworkChangeSources;
class RecognitionScheduler;

// The agent program: registers for every kind of network change, keeps the
// tray window, and recognises the network as the scheduler decides. It runs
// until the tray window's Quit.
class CagentApp {
public:
    static constexpr wchar_t AppUserModelId[] = L"Tanglemoor.Velostra";

    CagentApp();
    ~CagentApp();
    CagentApp(const CagentApp&) = delete;
    CagentApp& operator=(const CagentApp&) = delete;

    // The whole program; returns the process exit code.
    int Run();

private:
    void InitInstance();
    int ExitInstance(int exitCode);

    // Ends last: COM outlives everything that used it.
    app::ProgramStartup startup_;
    std::unique_ptr<RecognitionScheduler> scheduler_;
    std::unique_ptr<NetworkChangeSources> sources_;
    std::unique_ptr<CAgentDialog> dialog_;
};

}  // namespace velostra::agent
