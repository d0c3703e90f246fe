/*
 * Carries out the start-up steps declared in the header: each ProgramStartup call forwards to one
 * member wrapping a library. The GDI+ and OLE wrappers remember whether they started, so a
 * repeated call starts nothing new and the destructor undoes only what began. COM security goes
 * through the ComSecurity reference given at construction, by default one process-wide
 * SystemComSecurity. TopLevelFailure::LogLine turns a caught failure into log text.
 */
#include "platform/app/ProgramStartup.h"

#include <commctrl.h>
#include <ole2.h>

#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"
#include "platform/ui/GdiPlus.h"

namespace velostra::app {

namespace {

class SystemComSecurity : public ComSecurity {
public:
    HRESULT Initialize() override {
        return ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT,
                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_SECURE_REFS, nullptr);
    }
};

}  // namespace

ComSecurity& ComSecurity::System() {
    // A function-local static, built on the first call and shared by every later one.
    static SystemComSecurity system;
    return system;
}

ProgramStartup::ProgramStartup(ComSecurity& security) : security_(security) {}

bool ProgramStartup::InitCommonControls() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    return ::InitCommonControlsEx(&controls) != FALSE;
}

int ProgramStartup::StartGdiplus() { return gdiplus_.Start(); }

HRESULT ProgramStartup::EnterApartment() { return apartment_.Initialize(COINIT_APARTMENTTHREADED); }

HRESULT ProgramStartup::EnterOle() { return ole_.Enter(); }

HRESULT ProgramStartup::SetComSecurity() { return security_.Initialize(); }

bool ProgramStartup::LoadSatelliteLibrary() {
    // Only a plain language tag names a library; anything else keeps the
    // program's own texts.
    if (VelostraProfile::GetLocale().empty()) {
        return false;
    }
    const std::wstring path = VelostraProfile::GetModulePath(VelostraProfile::GetResourceDllName());
    HMODULE satellite = ::LoadLibraryW(path.c_str());
    // A library that fails to load leaves the resource module as it was and answers false.
    if (satellite == nullptr) {
        return false;
    }
    SetResourceModule(satellite);
    return true;
}

int ProgramStartup::GdiplusSession::Start() {
    // A nonzero token means GDI+ is already running; answering Ok without a second GdiplusStartup
    // keeps the single shutdown in the destructor balanced.
    if (token_ != 0) {
        return Gdiplus::Ok;
    }
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token_, &input, nullptr);
}

ProgramStartup::GdiplusSession::~GdiplusSession() {
    if (token_ != 0) {
        Gdiplus::GdiplusShutdown(token_);
    }
}

HRESULT ProgramStartup::OleSession::Enter() {
    if (entered_) {
        return S_FALSE;
    }
    const HRESULT result = ::OleInitialize(nullptr);
    // S_FALSE also counts as entered, so the destructor balances that call with OleUninitialize as
    // well.
    entered_ = SUCCEEDED(result);
    return result;
}

ProgramStartup::OleSession::~OleSession() {
    if (entered_) {
        ::OleUninitialize();
    }
}

std::wstring TopLevelFailure::LogLine(const std::wstring& where) const {
    // Only the two exception kinds carry a message, and the description never appears in the line.
    if (kind == Kind::Other) {
        return where + L": unexpected exception.";
    }
    return FormatPrintf(L"%s: Exception occured. [%s]", where.c_str(), message.c_str());
}

}  // namespace velostra::app
