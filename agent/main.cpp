/*
 * Runs the agent application and returns what its Run answers as the process exit code.
 */
#include <windows.h>

#include "agent/CagentApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    velostra::agent::CagentApp app;
    return app.Run();
}
