/*
 * Records the error log's size when the object is built and later reads back only the bytes
 * appended after that point, so a test sees just its own log output.
 */
#include "RunLogTail.h"

#include <cstdio>

#include "foundation/VelostraProfile.h"

namespace velostra::test {

RunLogTail::RunLogTail() : path_(VelostraProfile::GetErrorLogPath()) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) {
        // Joins the two 32-bit halves into one 64-bit offset for _fseeki64.
        start_ = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
}

std::string RunLogTail::Text() const {
    std::string bytes;
    // A log that cannot be opened yields an empty string.
    if (FILE* file = ::_wfopen(path_.c_str(), L"rb")) {
        ::_fseeki64(file, start_, SEEK_SET);
        char buffer[4096];
        size_t read = 0;
        while ((read = ::fread(buffer, 1, sizeof(buffer), file)) > 0) {
            bytes.append(buffer, read);
        }
        ::fclose(file);
    }
    return bytes;
}

}  // namespace velostra::test
