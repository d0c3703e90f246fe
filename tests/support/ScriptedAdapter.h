#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <string>

#include "engine/WorkerAdapter.h"

namespace velostra::test {

// An item whose apply is a function of the test: it fills the report and
// gives the result it is told to.
class ScriptedAdapter : public ui::WorkerAdapter {
public:
    using Apply = std::function<ui::WorkerResult(ui::WorkerReportDocument&)>;

    ScriptedAdapter(const std::wstring& name, Apply apply)
        : WorkerAdapter(L"C:\\Icons\\item.png", name, L"What the item changes."), apply_(std::move(apply)) {}
    ScriptedAdapter(const std::wstring& name, ui::WorkerResult result)
        : ScriptedAdapter(name, [result](ui::WorkerReportDocument&) { return result; }) {}

protected:
    std::int32_t OnGetSystemConfiguration(ui::WorkerReportDocument&) override { return 1; }
    ui::WorkerResult OnSetSystemConfiguration(ui::WorkerReportDocument& report) override { return apply_(report); }

private:
    Apply apply_;
};

}  // namespace velostra::test
