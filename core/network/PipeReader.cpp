/*
 * Reads a tool's output pipe with overlapped reads into one fixed buffer, appending each completed
 * read to output_. While the tool runs, the caller repeats Issue, a wait on Event, and Complete;
 * after the tool has ended, it calls Drain. pending_ marks a read that still owns the buffer and
 * OVERLAPPED, and finished_ marks a closed pipe.
 */
#include "core/network/PipeReader.h"

#include "foundation/ThrowIf.h"

namespace velostra::core {

PipeReader::PipeReader(HANDLE pipe, const wchar_t* where) : pipe_(pipe) {
    event_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ThrowLastErrorIf(!event_, where, L"CreateEvent(StdOut)", L"");
    overlapped_.hEvent = event_.get();
}

PipeReader::~PipeReader() {
    CancelPending();
}

void PipeReader::Issue() {
    // The event is manual-reset, so it is cleared before each read; a stale signal would otherwise
    // pass for a completion.
    while (!finished_ && !pending_) {
        ::ResetEvent(event_.get());
        DWORD read = 0;
        if (::ReadFile(pipe_, buffer_, kChunkSize, &read, &overlapped_)) {
            output_.append(buffer_, read);
        } else if (::GetLastError() == ERROR_IO_PENDING) {
            pending_ = true;
        } else {
            finished_ = true;  // broken pipe: every writer has gone
        }
    }
}

void PipeReader::Complete() {
    DWORD read = 0;
    pending_ = false;
    if (::GetOverlappedResult(pipe_, &overlapped_, &read, FALSE)) {
        output_.append(buffer_, read);
    } else {
        finished_ = true;
    }
}

void PipeReader::Drain() {
    for (Issue(); !finished_; Issue()) {
        // A timeout means the write end outlives the tool. The pending read is cancelled, and
        // whatever it delivered is kept.
        if (::WaitForSingleObject(event_.get(), kDrainGraceMs) != WAIT_OBJECT_0) {
            CancelPending();
            finished_ = true;
            return;
        }
        Complete();
    }
}

// A read cancelled just as it completed still delivers its bytes.
void PipeReader::CancelPending() {
    if (!pending_) {
        return;
    }
    DWORD read = 0;
    ::CancelIoEx(pipe_, &overlapped_);
    if (::GetOverlappedResult(pipe_, &overlapped_, &read, TRUE)) {
        output_.append(buffer_, read);
    }
    pending_ = false;
}

}  // namespace velostra::core
