#pragma once
#include <string>

namespace velostra::ui {

// Addresses of the program's own resources as the report view loads them.
// The restore program's report view window builds on this; the adapters and
// the wizard need only the addresses.
class CDetailExplore {
public:
    // "res://<module path>/<type>/<id>" of the current resource module: the
    // satellite resource library when one was loaded, else the program file.
    static std::wstring GetResourceUrl(const std::wstring& type, int id);
};

}  // namespace velostra::ui
