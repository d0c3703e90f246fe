/*
 * Entry point: runs the wizard application and returns Run's result as exit code.
 */
#include <windows.h>

#include "wizard/CwizardApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    velostra::ui::wizard::CwizardApp app;
    return app.Run();
}
