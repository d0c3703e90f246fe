#pragma once
#include <cstdint>
#include <string>

#include "core/workers/NetworkShares.h"

namespace velostra::core {

// One share of this computer: a folder ("DISKTREE") or a printer ("PRINTQ").
class Resource {
public:
    Resource(std::wstring type, std::wstring name, std::wstring path, std::wstring comment, std::int32_t maxUses,
             NetworkShares& shares = NetworkShares::System());

    const std::wstring& GetType() const { return type; }
    const std::wstring& GetName() const { return name; }
    const std::wstring& GetPath() const { return path; }
    const std::wstring& GetComment() const { return comment; }
    std::int32_t GetMaxUses() const { return maxUses; }

    // Shares path as name with the system's default share permissions. Only
    // the exact type "DISKTREE" makes a folder share; anything else a printer.
    void Add() const;
    // Removes the share name; a share that is not there counts as removed.
    void Delete() const;

private:
    std::wstring type;
    std::wstring name;
    std::wstring path;
    std::wstring comment;
    std::int32_t maxUses;
    NetworkShares* shares_;
};

}  // namespace velostra::core
