#include "core/workers/NetworkRedirectionWorker.h"

#include <cstdint>

#include "foundation/Exception.h"

namespace velostra::core {
namespace {

const wchar_t kWhere[] = L"NetworkRedirectionWorker::GetSystemRedirectionList";
const DWORD kFirstBufferBytes = 16384;

std::wstring TextOf(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// Closes the enumeration through the same interface that opened it.
struct EnumerationCloser {
    NetworkConnections& connections;
    HANDLE enumeration;
    ~EnumerationCloser() { connections.CloseEnum(enumeration); }
};

// NETRESOURCEW entries hold pointers, so the buffer keeps pointer alignment.
class EnumerationBuffer {
public:
    explicit EnumerationBuffer(DWORD bytes) { Resize(bytes); }
    void Resize(DWORD bytes) {
        words_.assign((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
        bytes_ = bytes;
    }
    void* Data() { return words_.data(); }
    DWORD Bytes() const { return bytes_; }
    const NETRESOURCEW* Entries() const { return reinterpret_cast<const NETRESOURCEW*>(words_.data()); }

private:
    std::vector<std::uint64_t> words_;
    DWORD bytes_ = 0;
};

}  // namespace

NetworkRedirectionWorker::NetworkRedirectionWorker(NetworkConnections& connections) : connections_(&connections) {}

std::vector<Redirection> NetworkRedirectionWorker::GetSystemRedirectionList() const {
    HANDLE enumeration = nullptr;
    const DWORD opened = connections_->OpenEnum(RESOURCE_REMEMBERED, RESOURCETYPE_DISK, 0, &enumeration);
    if (opened != NO_ERROR) {
        throw RuntimeException(kWhere, L"WNetOpenEnum", opened);
    }
    const EnumerationCloser closer{*connections_, enumeration};

    // Asked until the system says there is no more, so no mapping is lost to a
    // full buffer; a single entry larger than the buffer makes it grow.
    std::vector<Redirection> list;
    EnumerationBuffer buffer(kFirstBufferBytes);
    for (;;) {
        DWORD count = static_cast<DWORD>(-1);
        DWORD size = buffer.Bytes();
        const DWORD result = connections_->EnumResource(enumeration, &count, buffer.Data(), &size);
        if (result == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (result == ERROR_MORE_DATA) {
            buffer.Resize(size > buffer.Bytes() ? size : buffer.Bytes() * 2);
            continue;
        }
        if (result != NO_ERROR) {
            throw RuntimeException(kWhere, L"WNetEnumResource", result);
        }
        if (count == 0) {
            break;  // a success that hands out nothing would never end the loop
        }
        const NETRESOURCEW* entries = buffer.Entries();
        for (DWORD i = 0; i < count; ++i) {
            list.emplace_back(TextOf(entries[i].lpLocalName), TextOf(entries[i].lpRemoteName),
                              TextOf(entries[i].lpProvider), TextOf(entries[i].lpComment), std::wstring(),
                              std::wstring(), *connections_);
        }
    }
    return list;
}

void NetworkRedirectionWorker::OnGetSystemConfiguration() { redirections = GetSystemRedirectionList(); }

}  // namespace velostra::core
