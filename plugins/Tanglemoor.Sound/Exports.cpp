// The in-process server entry points of Tanglemoor.Sound.dll.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.Sound/CPluginImpl.h"

// The class id under which the server registers CPluginImpl; the plug-in header declares it extern
// so it can be used elsewhere.
const CLSID CLSID_TanglemoorSoundPluginImpl = {
    0x3E6723D8, 0xDEFF, 0x4E89, {0xB8, 0x9A, 0x30, 0x7D, 0xD5, 0xD6, 0xCC, 0x74}};
const GUID LIBID_TanglemoorSound = {0x23ED5FF2, 0x5A7C, 0x4773, {0xA3, 0x8E, 0xEC, 0x33, 0x84, 0x52, 0x99, 0x00}};
const GUID APPID_TanglemoorSound = {0xA78D4B69, 0x211D, 0x4F26, {0x83, 0xE1, 0x7E, 0xA4, 0x19, 0xF7, 0xCF, 0x7C}};

namespace {

// The one creatable class: its ProgID and description, with ComObject<CPluginImpl> as the creator.
const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorSoundPluginImpl, L"TanglemoorSound.PluginImpl", L"PluginImpl Class",
     &velostra::com::ComObject<CPluginImpl>::CreateObject},
};

const velostra::com::ServerRegistration kServer = {
    kClasses, 1, 1, L"Apartment", true, &APPID_TanglemoorSound, L"Tanglemoor.Sound", L"Tanglemoor.Sound.dll",
};

}  // namespace

// Generates the DLL's COM server exports, including install, from kServer.
VELOSTRA_COM_SERVER_EXPORTS_WITH_INSTALL(kServer)
