#pragma once
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// Watches one restore run. Every call is made on the run's thread: OnStart,
// then an OnWorkerStart/OnWorkerEnd pair per item, then exactly one OnFinish.
class IProcessThreadObserver {
public:
    virtual void OnStart() = 0;
    // True when every item ran; false when the run stopped early.
    virtual void OnFinish(bool succeeded) = 0;
    virtual void OnWorkerStart(WorkerAdapter* adapter) = 0;
    // The adapter's report is complete when this is called.
    virtual void OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) = 0;
    virtual ~IProcessThreadObserver() = default;
};

}  // namespace velostra::ui
