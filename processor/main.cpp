/*
 * Runs the processor application, and its Run result becomes the process exit code.
 */
#include <windows.h>

#include "processor/CProcessorApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    velostra::ui::processor::CProcessorApp app;
    return app.Run();
}
