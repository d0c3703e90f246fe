// The in-process server entry points of Tanglemoor.DesktopTheme.dll.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.DesktopTheme/CPluginImpl.h"

// The included CPluginImpl.h declares these extern first, which gives these const definitions
// external linkage so other files can use them.
const CLSID CLSID_TanglemoorDesktopThemePluginImpl = {0xB7EF6794, 0x82E8, 0x4C4C, {0xA0, 0x4B, 0xA5, 0x1A, 0xC5, 0xAD, 0x03, 0xF5}};
const GUID LIBID_TanglemoorDesktopTheme = {0xB5F49660, 0x05C7, 0x4E7E, {0xB7, 0x47, 0x96, 0xF7, 0x66, 0x51, 0x0F, 0x86}};
const GUID APPID_TanglemoorDesktopTheme = {0xA1926B9B, 0x1CFE, 0x4216, {0xAA, 0xDE, 0xA8, 0x75, 0xD7, 0xC4, 0xF8, 0x33}};

namespace {

// One class entry pairing the identifier above with ComObject<CPluginImpl>::CreateObject, plus a
// version text and kClassTypeLib.
const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorDesktopThemePluginImpl, nullptr, L"PluginImpl Class",
     &velostra::com::ComObject<CPluginImpl>::CreateObject, L"1.0", velostra::com::kClassTypeLib},
};

// The class table, the "Apartment" threading text, the application identifier and the module's
// names, all handed to the export macro.
const velostra::com::ServerRegistration kServer = {
    kClasses, 1, 1, L"Apartment", true, &APPID_TanglemoorDesktopTheme, L"Tanglemoor.DesktopTheme", L"Tanglemoor.DesktopTheme.dll",
};

}  // namespace

// Expands to the server entry points built from kServer.
VELOSTRA_COM_SERVER_EXPORTS_WITH_INSTALL(kServer)
