#pragma once
#include <windows.h>

#include <string>

namespace velostra {

// A new version of a file, written to a temporary file beside it and put in
// its place in one step, so that at no moment the file is missing or half
// written, whenever the writing process ends. The temporary file is named
// "<file name>.velostra-<process id>-<n>.tmp": a later writer recognises it and
// removes the ones whose process no longer exists, never a live one's.
//
//   FileReplacement replacement(path);       // removes stale temporaries
//   write replacement.GetTemporaryPath() completely and close it;
//   DWORD error = replacement.Commit();      // ERROR_SUCCESS: path is the new file
class FileReplacement {
public:
    explicit FileReplacement(std::wstring target);
    // A temporary file that was not committed is deleted.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    const std::wstring& GetTargetPath() const { return target_; }
    const std::wstring& GetTemporaryPath() const { return temporary_; }

    // The temporary file first takes the target's attributes and security
    // descriptor (when the target exists), then the target's place in one
    // MoveFileEx. Answers ERROR_SUCCESS or the error; on an error the target
    // is as it was and the temporary file is deleted.
    DWORD Commit() noexcept;
    // Deletes the temporary file.
    void Discard() noexcept;

    // Deletes the temporaries of target left by processes that have ended.
    static void RemoveStaleTemporaries(const std::wstring& target) noexcept;

private:
    std::wstring target_;
    std::wstring temporary_;
    bool done_ = false;
};

}  // namespace velostra
