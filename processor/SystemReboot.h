#pragma once

namespace velostra::ui::processor {

// Restarting Windows: the one thing the restore dialog does to the machine
// itself, behind a seam so tests can record it.
class SystemReboot {
public:
    virtual ~SystemReboot() = default;
    // Enables the shutdown privilege and asks for an immediate restart that
    // does not force programs closed; false when that failed.
    virtual bool Reboot() = 0;

    static SystemReboot& System();
};

}  // namespace velostra::ui::processor
