// The in-process server entry points of Tanglemoor.DefaultProgram.dll.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.DefaultProgram/CPluginImpl.h"

// The class identifier the class table below pairs with the CPluginImpl factory, so clients must
// ask for this value to get the plug-in.
const CLSID CLSID_TanglemoorDefaultProgramPluginImpl = {0x6E103A01, 0xBA3A, 0x4290, {0xAE, 0x3A, 0xDC, 0xE9, 0x67, 0x76, 0x3B, 0xFC}};
const GUID LIBID_TanglemoorDefaultProgram = {0x121C73CD, 0x222E, 0x44F8, {0xAC, 0x7C, 0xBC, 0xBB, 0x92, 0x0E, 0xC6, 0x31}};
const GUID APPID_TanglemoorDefaultProgram = {0x5D68F8DE, 0x3659, 0x4659, {0x97, 0x59, 0xE3, 0xE6, 0x8F, 0xD2, 0xFA, 0xAE}};

namespace {

// A single class entry: the identifier above and ComObject<CPluginImpl>::CreateObject, which
// builds each plug-in object.
const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorDefaultProgramPluginImpl, nullptr, L"PluginImpl Class",
     &velostra::com::ComObject<CPluginImpl>::CreateObject},
};

// Server-wide data for the export macro: the class table, the "Apartment" threading text, the
// application identifier and the module's names.
const velostra::com::ServerRegistration kServer = {
    kClasses, 1, 1, L"Apartment", true, &APPID_TanglemoorDefaultProgram, L"Tanglemoor.DefaultProgram", L"Tanglemoor.DefaultProgram.dll",
};

}  // namespace

VELOSTRA_COM_SERVER_EXPORTS_WITH_INSTALL(kServer)
