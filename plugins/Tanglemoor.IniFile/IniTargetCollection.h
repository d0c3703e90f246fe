#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugins/Tanglemoor.IniFile/IniTarget.h"

// The targets of the plug-in's definition, by name. A target t is declared by
// the three parameters t.IniFileName, t.IniFilePath and t.TargetItem; a name
// that has some but not all of them is an incomplete target. Pages share
// ownership of their target, so a page outliving the plug-in still has it.
class IniTargetCollection {
public:
    using TargetMap = std::map<std::wstring, std::shared_ptr<IniTarget>>;

    IniTargetCollection() = default;
    IniTargetCollection(const IniTargetCollection&) = delete;
    IniTargetCollection& operator=(const IniTargetCollection&) = delete;

    // parameters: the definition's name/value pairs.
    void LoadTargets(const std::vector<std::pair<std::wstring, std::wstring>>& parameters);
    // Replaces a target of the same name.
    void AddTarget(const std::wstring& name, const std::wstring& displayName, const std::wstring& paths,
                   const std::wstring& items);

    std::shared_ptr<IniTarget> FindTarget(const std::wstring& name) const;
    const TargetMap& GetTargets() const { return targets_; }
    const std::vector<std::wstring>& GetIncompleteTargets() const { return incomplete_; }

private:
    TargetMap targets_;
    std::vector<std::wstring> incomplete_;
};
