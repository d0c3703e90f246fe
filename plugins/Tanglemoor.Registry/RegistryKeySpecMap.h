#pragma once
#include <map>
#include <memory>
#include <string>

#include "plugins/Tanglemoor.Registry/RegistryKeySpec.h"

// The key specs of one capture or restore by their index (from 1), iterated
// in ascending index order.
class RegistryKeySpecMap {
public:
    using Map = std::map<long, std::unique_ptr<RegistryKeySpec>>;

    // Each replaces a spec stored under the index.
    RegistryKeySpec* Add(long index, const std::wstring& text);
    RegistryKeySpec* Add(long index, RegistryKeyMode mode, const std::wstring& path);
    RegistryKeySpec* Find(long index) const;
    void Remove(long index);
    void Clear();

    size_t Size() const { return specs_.size(); }
    Map::const_iterator begin() const { return specs_.begin(); }
    Map::const_iterator end() const { return specs_.end(); }

private:
    Map specs_;
};
