#pragma once
#include <windows.h>

namespace velostra {

// Owns one handle of the kind that Traits describes and closes it exactly once.
// Traits provides:
//   using pointer = <handle type>;
//   static pointer invalid() noexcept;      // the "no handle" value
//   static void close(pointer) noexcept;    // releases a valid handle
// Kinds owned by one area only (service, WLAN handles) bring their own traits.
template <typename Traits>
class UniqueHandle {
public:
    using pointer = typename Traits::pointer;

    UniqueHandle() noexcept : value_(Traits::invalid()) {}
    explicit UniqueHandle(pointer value) noexcept : value_(value) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    pointer get() const noexcept { return value_; }
    bool valid() const noexcept { return value_ != Traits::invalid(); }
    explicit operator bool() const noexcept { return valid(); }

    // Gives up ownership without closing.
    pointer release() noexcept {
        pointer value = value_;
        value_ = Traits::invalid();
        return value;
    }

    // Closes the owned handle (if any) and takes the new one.
    void reset(pointer value = Traits::invalid()) noexcept {
        pointer old = value_;
        value_ = value;
        if (old != Traits::invalid()) {
            Traits::close(old);
        }
    }

    // For out-parameters of platform calls: closes what is owned and hands out
    // the address of the empty slot.
    pointer* put() noexcept {
        reset();
        return &value_;
    }

private:
    pointer value_;
};

// Traits of a handle kind whose "no handle" value is null and which Close
// releases (any function of one handle argument; its result is of no use
// when nothing can be done about a failed close).
template <typename Pointer, auto Close>
struct NullHandleTraits {
    using pointer = Pointer;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { Close(h); }
};

// Traits of a handle kind whose "no handle" value is INVALID_HANDLE_VALUE.
template <auto Close>
struct InvalidValueHandleTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { Close(h); }
};

// Kernel objects from calls that answer NULL on failure (events, processes,
// threads, tokens, mutexes).
using KernelHandleTraits = NullHandleTraits<HANDLE, &::CloseHandle>;
// Kernel objects from calls that answer INVALID_HANDLE_VALUE (CreateFileW,
// CreateToolhelp32Snapshot).
using FileHandleTraits = InvalidValueHandleTraits<&::CloseHandle>;
using RegKeyTraits = NullHandleTraits<HKEY, &::RegCloseKey>;
using ModuleTraits = NullHandleTraits<HMODULE, &::FreeLibrary>;
// FindFirstFileW searches.
using FindHandleTraits = InvalidValueHandleTraits<&::FindClose>;
// Buffers the system allocates for us with LocalAlloc (FormatMessageW with
// FORMAT_MESSAGE_ALLOCATE_BUFFER, security descriptors).
using LocalMemoryTraits = NullHandleTraits<HLOCAL, &::LocalFree>;

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;
using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits>;

}  // namespace velostra
