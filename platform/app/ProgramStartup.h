#pragma once
#include <windows.h>
#include <comdef.h>

#include <string>

#include "foundation/ComApartmentGuard.h"
#include "foundation/Exception.h"

namespace velostra::app {

// Process-wide COM security as every program sets it: no security descriptor,
// default authentication services, connect-level authentication, impersonation,
// secure references. A second call in one process answers RPC_E_TOO_LATE on
// Windows (Wine answers S_OK), so tests hand in their own answer.
class ComSecurity {
public:
    virtual ~ComSecurity() = default;
    virtual HRESULT Initialize() = 0;

    // CoInitializeSecurity.
    static ComSecurity& System();
};

// The start-up a program keeps for its whole life. Each step is taken on
// request and answers how it went; the program decides what a failure means
// (message, log line, exit code). What a step started ends, in reverse order,
// when the object goes: the satellite library stays loaded until the process
// ends, as threads that outlive the start-up may still read its texts.
//
//   ProgramStartup startup;                            // member or local of main
//   startup.InitCommonControls();                      // programs with windows
//   startup.StartGdiplus();
//   std::setlocale(LC_ALL, "");
//   HRESULT hr = startup.EnterApartment();             // anything but S_OK ends the start-up
//   startup.EnterOle();                                // programs hosting ActiveX controls
//   hr = startup.SetComSecurity();                     // FAILED(hr) ends the start-up
//   startup.LoadSatelliteLibrary();
//   return RunGuarded([&] { ... return exitCode; },
//                     [&](const TopLevelFailure& failure) {
//                         ErrorLog::WriteMessage(failure.LogLine(L"CwizardApp::InitInstance"));
//                         ...show or report...;
//                         return -1;              // or `throw;` to pass the error on
//                     });
class ProgramStartup {
public:
    explicit ProgramStartup(ComSecurity& security = ComSecurity::System());
    ProgramStartup(const ProgramStartup&) = delete;
    ProgramStartup& operator=(const ProgramStartup&) = delete;

    // InitCommonControlsEx with the standard and Windows 95 classes.
    bool InitCommonControls();
    // GdiplusStartup (version 1); shut down when the object goes. Answers the
    // GDI+ status (0 is Ok).
    int StartGdiplus();
    // A single-threaded apartment; S_OK and S_FALSE are balanced at the end.
    HRESULT EnterApartment();
    // OLE on top of the apartment; balanced at the end when it succeeded.
    HRESULT EnterOle();
    HRESULT SetComSecurity();
    // The satellite library of the configured Locale ("<program>_<Locale>.dll"
    // in the program folder) becomes the resource module when it loads. An
    // empty or invalid Locale loads nothing. True when a library was loaded.
    bool LoadSatelliteLibrary();

private:
    // Members end in reverse order: OLE, then the apartment, then GDI+.
    class GdiplusSession {
    public:
        GdiplusSession() = default;
        ~GdiplusSession();
        GdiplusSession(const GdiplusSession&) = delete;
        GdiplusSession& operator=(const GdiplusSession&) = delete;
        int Start();

    private:
        ULONG_PTR token_ = 0;
    };
    class OleSession {
    public:
        OleSession() = default;
        ~OleSession();
        OleSession(const OleSession&) = delete;
        OleSession& operator=(const OleSession&) = delete;
        HRESULT Enter();

    private:
        bool entered_ = false;
    };

    ComSecurity& security_;
    GdiplusSession gdiplus_;
    ComApartmentGuard apartment_;
    OleSession ole_;
};

// What reached a program's top-level catch.
struct TopLevelFailure {
    enum class Kind { VelostraException, ComError, Other };
    Kind kind = Kind::Other;
    // The velostra exception's message, or the COM error's message text.
    std::wstring message;
    // The COM error's description (empty without one, and for the other kinds).
    std::wstring description;

    // "<where>: Exception occured. [<message>]" for both exception kinds,
    // "<where>: unexpected exception." for anything else.
    std::wstring LogLine(const std::wstring& where) const;
};

// Runs body and answers its result. A velostra Exception, a _com_error or
// anything else leaving it is handed to onFailure, whose answer is returned
// instead; onFailure runs inside the catch, so `throw;` passes the error on.
template <typename Body, typename OnFailure>
auto RunGuarded(Body&& body, OnFailure&& onFailure) -> decltype(body()) {
    try {
        return body();
    } catch (const Exception& e) {
        return onFailure(TopLevelFailure{TopLevelFailure::Kind::VelostraException, e.GetMessageText(), {}});
    } catch (const _com_error& e) {
        const wchar_t* text = e.ErrorMessage();
        const _bstr_t description = e.Description();
        const wchar_t* described = static_cast<const wchar_t*>(description);
        return onFailure(TopLevelFailure{TopLevelFailure::Kind::ComError, text != nullptr ? text : L"",
                                         described != nullptr ? described : L""});
    } catch (...) {
        return onFailure(TopLevelFailure{});
    }
}

}  // namespace velostra::app
