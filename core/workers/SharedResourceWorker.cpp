/*
 * Reads this computer's shares through the injected NetworkShares and keeps the plain folder and
 * printer shares as Resources in resources. Each Resource gets the same NetworkShares, so its
 * later Add and Delete go to the implementation that listed it.
 */
#include "core/workers/SharedResourceWorker.h"

#include "foundation/Exception.h"

namespace velostra::core {

SharedResourceWorker::SharedResourceWorker(NetworkShares& shares) : shares_(&shares) {}

std::vector<Resource> SharedResourceWorker::GetSystemResourceList() const {
    std::vector<NetworkShares::Entry> entries;
    const DWORD result = shares_->Enumerate(entries);
    // The throw happens before any assignment, so a failed enumeration leaves resources unchanged
    // in OnGetSystemConfiguration.
    if (result != NERR_Success) {
        throw RuntimeException(L"GetSystemResourceList", L"NetShareEnum", result);
    }
    std::vector<Resource> list;
    for (const auto& entry : entries) {
        // Exact values only: the special and temporary bits mark shares the
        // system makes itself.
        if (entry.type != STYPE_DISKTREE && entry.type != STYPE_PRINTQ) {
            continue;
        }
        list.emplace_back(entry.type == STYPE_DISKTREE ? L"DISKTREE" : L"PRINTQ", entry.name, entry.path,
                          entry.remark, static_cast<std::int32_t>(entry.maxUses), *shares_);
    }
    return list;
}

void SharedResourceWorker::OnGetSystemConfiguration() { resources = GetSystemResourceList(); }

}  // namespace velostra::core
