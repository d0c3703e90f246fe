/*
 * Turns an exception pointer into one error-log line. It prefers the project's Exception message
 * text, then a standard exception's what() converted to wide text.
 */
#include "platform/ui/ProcedureBarrier.h"

#include <windows.h>

#include "foundation/StringUtil.h"

namespace velostra::ui {

void LogEscapedException(const wchar_t* where, const std::exception_ptr& error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        ErrorLog::Write(where, e.GetMessageText());
    } catch (const std::exception& e) {
        // The conversion can throw too; the inner catch keeps the function noexcept by falling
        // back to fixed text.
        try {
            ErrorLog::Write(where, ToWideString(e.what()));
        } catch (...) {
            ErrorLog::Write(where, L"Unexpected Exception");
        }
    } catch (...) {
        ErrorLog::Write(where, L"Unexpected Exception");
    }
}

}  // namespace velostra::ui
