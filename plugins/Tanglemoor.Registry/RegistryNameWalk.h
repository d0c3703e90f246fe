#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Walks the names of an open key's values or sub-keys in index order, the
// way every capture and restore step needs them: the count and longest name
// are asked first, and the walk ends early when the platform has no more.
enum class RegistryNameKind { Value, SubKey };

enum class RegistryWalkResult {
    Completed,  // every name was visited
    Stopped,    // the visitor asked to stop
    Failed,     // the key's counts or a name could not be read
};

using RegistryNameVisitor = std::function<bool(const std::wstring& name)>;

// visit answers false to stop the walk.
RegistryWalkResult WalkRegistryNames(HKEY key, RegistryNameKind kind, const RegistryNameVisitor& visit);
