/*
 * Reads and sets the current user's default printer through winspool, keeping the name in
 * defaultPrinter between OnGetSystemConfiguration and OnSetSystemConfiguration. From Windows 10
 * on, the LegacyDefaultPrinterMode value under the user's Windows key decides whether the user or
 * Windows picks the default. IsLegacyDefaultPrinterMode reads that value. OnSetSystemConfiguration
 * sets it to 1 before setting the printer, but only where the value already exists. Failures
 * become the foundation exceptions, and an invalid printer name is reported as not found.
 */
#include "core/workers/PrinterWorker.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "core/workers/WindowsVersion.h"
#include "foundation/Exception.h"
#include "foundation/RegistryKey.h"

namespace velostra::core {

namespace {

const wchar_t kWindowsKeyPath[] = L"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
const wchar_t kLegacyModeName[] = L"LegacyDefaultPrinterMode";

bool IsWindows10OrGreater() {
    return IsWindowsVersionOrGreater(10, 0, 0);
}

}  // namespace

std::wstring PrinterWorker::GetWindowsKeyPath() {
    return kWindowsKeyPath;
}

std::wstring PrinterWorker::GetLegacyDefaultPrinterModeName() {
    return kLegacyModeName;
}

bool PrinterWorker::IsLegacyDefaultPrinterMode() {
    // Before Windows 10, or without the key, the user always manages the default printer, so the
    // answer is true.
    if (!IsWindows10OrGreater() || !RegistryKey::Exists(kWindowsKeyPath)) {
        return true;
    }
    RegistryKey key(kWindowsKeyPath, KEY_QUERY_VALUE);
    // A missing value also counts as legacy mode; only an existing value other than 1 means
    // Windows manages the printer.
    return !key.HasValue(kLegacyModeName) || key.GetDwordValue(kLegacyModeName) == 1;
}

void PrinterWorker::OnGetSystemConfiguration() {
    static const wchar_t kWhere[] = L"PrinterWorker::OnGetSystemConfiguration";
    DWORD size = 0;
    std::vector<wchar_t> buffer;
    // The name can change between the two calls; ask until it fits.
    while (!::GetDefaultPrinterW(buffer.empty() ? nullptr : buffer.data(), &size)) {
        const DWORD error = ::GetLastError();
        // ERROR_FILE_NOT_FOUND means there is no default printer, which is stored as the empty
        // name.
        if (error == ERROR_FILE_NOT_FOUND) {
            defaultPrinter.clear();
            return;
        }
        // A size that did not grow past the buffer would repeat the same call forever, so it is
        // raised as an error instead.
        if (error != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) {
            throw RuntimeException(kWhere, L"GetDefaultPrinter", error);
        }
        buffer.assign(size, L'\0');
    }
    // The buffer can only still be empty if the very first call succeeded without one.
    defaultPrinter = buffer.empty() ? std::wstring() : std::wstring(buffer.data());
}

void PrinterWorker::OnSetSystemConfiguration() {
    static const wchar_t kWhere[] = L"PrinterWorker::OnSetSystemConfiguration";
    if (defaultPrinter.empty()) {
        return;
    }
    // Windows 10 would otherwise pick the default printer itself again.
    if (IsWindows10OrGreater() && RegistryKey::Exists(kWindowsKeyPath)) {
        RegistryKey key(kWindowsKeyPath, KEY_QUERY_VALUE | KEY_SET_VALUE);
        // Only an existing value is changed; the value is never created here.
        if (key.HasValue(kLegacyModeName)) {
            key.SetDwordValue(kLegacyModeName, 1);
        }
    }
    if (!::SetDefaultPrinterW(defaultPrinter.c_str())) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PRINTER_NAME) {
            throw NotFoundException(kWhere, defaultPrinter);
        }
        throw RuntimeException(kWhere, L"SetDefaultPrinter", error);
    }
}

}  // namespace velostra::core
