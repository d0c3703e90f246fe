// The in-process server entry points of Tanglemoor.Timezone.dll.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.Timezone/CPluginImpl.h"

// The class, type library and application identifiers that CPluginImpl.h declares extern.
const CLSID CLSID_TanglemoorTimezonePluginImpl = {0x2E606606, 0x2375, 0x467A, {0xAC, 0x08, 0x92, 0xB5, 0xDA, 0xAE, 0x23, 0x58}};
const GUID LIBID_TanglemoorTimezone = {0x25C36DB6, 0xB3FC, 0x420E, {0xB2, 0x1F, 0x16, 0x98, 0xF9, 0xDF, 0x86, 0xDF}};
const GUID APPID_TanglemoorTimezone = {0x51159C24, 0xFB5B, 0x47C0, {0xA3, 0x7B, 0x00, 0xBC, 0x81, 0x2E, 0x2A, 0x82}};

namespace {

// The one registered class, created through ComObject<CPluginImpl>::CreateObject under this ProgID
// and description.
const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorTimezonePluginImpl, L"TanglemoorTimezone.PluginImpl", L"PluginImpl Class",
     &velostra::com::ComObject<CPluginImpl>::CreateObject},
};

// The count 1 matches the single entry in kClasses, and the class is registered with the Apartment
// threading model.
const velostra::com::ServerRegistration kServer = {
    kClasses, 1, 1, L"Apartment", true, &APPID_TanglemoorTimezone, L"Tanglemoor.Timezone", L"Tanglemoor.Timezone.dll",
};

}  // namespace

// Expands to the DLL's in-process server entry points, driven by kServer.
VELOSTRA_COM_SERVER_EXPORTS(kServer)
