/*
 * Owns key specs by index in a std::map, so iteration runs in ascending index order and each Add
 * destroys any spec already under that index. Add's pointer stays valid until the index is
 * replaced or removed or the map is cleared; Find gives null for an absent index, and Remove of
 * one does nothing.
 */
#include "plugins/Tanglemoor.Registry/RegistryKeySpecMap.h"

RegistryKeySpec* RegistryKeySpecMap::Add(long index, const std::wstring& text) {
    auto spec = std::make_unique<RegistryKeySpec>(text);
    RegistryKeySpec* stored = spec.get();
    specs_[index] = std::move(spec);
    return stored;
}

RegistryKeySpec* RegistryKeySpecMap::Add(long index, RegistryKeyMode mode, const std::wstring& path) {
    auto spec = std::make_unique<RegistryKeySpec>(mode, path);
    RegistryKeySpec* stored = spec.get();
    specs_[index] = std::move(spec);
    return stored;
}

RegistryKeySpec* RegistryKeySpecMap::Find(long index) const {
    const auto found = specs_.find(index);
    return found == specs_.end() ? nullptr : found->second.get();
}

void RegistryKeySpecMap::Remove(long index) {
    specs_.erase(index);
}

void RegistryKeySpecMap::Clear() {
    specs_.clear();
}
