// The in-process server entry points of Tanglemoor.Power.dll.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.Power/CPluginImpl.h"

// The class id, type library id and application id of this server.
const CLSID CLSID_TanglemoorPowerPluginImpl = {0x7B2F451A, 0x6DC3, 0x4175, {0xA2, 0x2D, 0xF8, 0x5E, 0x62, 0x95, 0xAC, 0xED}};
const GUID LIBID_TanglemoorPower = {0x3873B830, 0x339E, 0x453E, {0xA0, 0x0A, 0x4C, 0xC4, 0x11, 0x02, 0xB5, 0x5F}};
const GUID APPID_TanglemoorPower = {0x9CCEEE5D, 0x6103, 0x4D62, {0x88, 0xDC, 0x84, 0x0D, 0x4F, 0xDB, 0xC0, 0x2A}};

namespace {

// The single class the server registers, with its ProgID, description and factory.
const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorPowerPluginImpl, L"TanglemoorPower.PluginImpl", L"PluginImpl Class",
     &velostra::com::ComObject<CPluginImpl>::CreateObject},
};

// The server description built from kClasses; its class count of 1 must match the table.
const velostra::com::ServerRegistration kServer = {
    kClasses, 1, 1, L"Apartment", true, &APPID_TanglemoorPower, L"Tanglemoor.Power", L"Tanglemoor.Power.dll",
};

}  // namespace

// Generates the DLL's server entry points from kServer.
VELOSTRA_COM_SERVER_EXPORTS(kServer)
