#pragma once
#include <windows.h>

#include <string>

#include "foundation/UniqueHandle.h"

namespace velostra::core {

// The read end of a tool's output pipe (opened for overlapped reading), read
// asynchronously so that waiting for the tool and reading its output go on
// together: a tool that writes more than the pipe holds never stalls.
class PipeReader {
public:
    static constexpr DWORD kChunkSize = 4096;
    // After the tool has ended its output is already in the pipe; a wait
    // longer than this means some other process still holds the write end.
    static constexpr DWORD kDrainGraceMs = 2000;

    // where names the caller in the exception when no event can be made.
    PipeReader(HANDLE pipe, const wchar_t* where);
    // Cancels a read still pending: the buffer must not be written after us.
    ~PipeReader();
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // Signalled when the pending read has completed.
    HANDLE Event() const { return event_.get(); }
    // True once the pipe has closed (every writer has gone).
    bool Finished() const { return finished_; }
    std::string TakeOutput() { return std::move(output_); }

    // Starts reads until one is left pending or the pipe has closed.
    void Issue();
    // Takes the result of the pending read once its event is signalled.
    void Complete();
    // Reads what the ended tool left; gives up when the pipe stays open.
    void Drain();

private:
    void CancelPending();

    HANDLE pipe_;
    UniqueKernelHandle event_;
    OVERLAPPED overlapped_{};
    char buffer_[kChunkSize];
    std::string output_;
    bool pending_ = false;
    bool finished_ = false;
};

}  // namespace velostra::core
