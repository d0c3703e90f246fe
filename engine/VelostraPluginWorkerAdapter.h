#pragma once
#include "core/plugin/Plugin.h"
#include "engine/WorkerAdapter.h"

namespace velostra::ui {

// One plug-in of a configuration as an item: the plug-in's own name,
// description, icon file and rights, and its own result passed through.
class VelostraPluginWorkerAdapter : public WorkerAdapter {
public:
    explicit VelostraPluginWorkerAdapter(core::Plugin* plugin);

    bool RequireAdministrator() const override { return plugin->GetRequireAdministrator(); }

protected:
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument& report) override;
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument& report) override;

private:
    // Logs the error messages of the last call; all its messages, each
    // followed by a line feed.
    std::wstring TakeMessages() const;
    // The user text of a plug-in that cannot run; logs an unknown status.
    std::wstring StatusText() const;

    core::Plugin* plugin;
};

}  // namespace velostra::ui
