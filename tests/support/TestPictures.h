#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velostra::test {

// A picture as GDI+ decodes it (the way the wizard and the plug-in page load
// them), for tests that look at its size and pixels.
struct DecodedPicture {
    bool loaded = false;
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> argb;  // row by row, 0xAARRGGBB

    std::uint32_t At(UINT x, UINT y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

DecodedPicture DecodePictureFile(const std::wstring& path);
// An image file stored as a resource of the given type in the module.
DecodedPicture DecodePictureResource(HMODULE module, UINT id, const wchar_t* type);

}  // namespace velostra::test
