#pragma once
#include <exception>
#include <string>

#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"

namespace velostra::ui {

// Writes what escaped a window or dialog procedure to the error log.
void LogEscapedException(const wchar_t* where, const std::exception_ptr& error) noexcept;

// Runs a procedure's body so that no exception crosses into the system's
// message dispatch (it would unwind through system frames and end the
// process): what escapes is logged under the procedure's where-text and the
// message gets the answer the caller computes as its default.
//
//   return CallBarrier(L"MessageWindow::WindowProc", [&] { return Handle(...); },
//                      [&] { return ::DefWindowProcW(hwnd, message, wParam, lParam); });
template <class Body, class Default>
auto CallBarrier(const wchar_t* where, Body&& body, Default&& fallback) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        LogEscapedException(where, std::current_exception());
    }
    try {
        return fallback();
    } catch (...) {
        return {};
    }
}

}  // namespace velostra::ui
