#pragma once

#include <string>

#include "core/workers/Worker.h"

namespace velostra::core {

// The default-printer item (per user).
class PrinterWorker : public Worker {
public:
    PrinterWorker() = default;

    bool RequireAdministrator() const override { return false; }

    // The current default printer; the empty name when there is none.
    void OnGetSystemConfiguration();
    // Makes the stored printer the default; an empty name changes nothing.
    // From Windows 10 on, first stops Windows from managing the default
    // printer itself where the user has that setting.
    void OnSetSystemConfiguration();

    // False when Windows, not the user, manages the default printer.
    static bool IsLegacyDefaultPrinterMode();
    static std::wstring GetWindowsKeyPath();
    static std::wstring GetLegacyDefaultPrinterModeName();

    std::wstring GetDefaultPrinter() const { return defaultPrinter; }
    void SetDefaultPrinter(const std::wstring& name) { defaultPrinter = name; }

private:
    std::wstring defaultPrinter;
};

}  // namespace velostra::core
