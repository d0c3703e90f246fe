#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "engine/IProcessThreadObserver.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui::processor {

// What the restore dialog needs of a restore: the configuration's name, icon
// and item count, the adapters in run order, a start on a thread of the run's
// own, and a bounded wait for that thread.
class RestoreRun {
public:
    virtual ~RestoreRun() = default;

    virtual std::wstring GetConfigurationName() const = 0;
    virtual int GetIconId() const = 0;
    virtual int GetItemCount() const = 0;
    virtual std::vector<WorkerAdapter*> GetAdapters() const = 0;

    // Starts the run; the observer is called from the run's thread and always
    // ends with one OnFinish. ownerWindow: parent of the system dialogs that
    // items may show.
    virtual void Start(IProcessThreadObserver& observer, HWND ownerWindow) = 0;
    // Waits at most timeout milliseconds for the run's thread; true when it
    // has ended (or never started).
    virtual bool Join(DWORD timeout) = 0;
};

}  // namespace velostra::ui::processor
