/*
 * Owns a byte array together with its length; every constructor and assignment keeps size_ and
 * data_ in step, with no array at all when size_ is zero. Copies go through the (size, data)
 * constructor, and copy assignment builds its copy before moving it in.
 */
#include "foundation/ByteBuffer.h"

#include <cstring>

namespace velostra {

ByteBuffer::ByteBuffer(std::uint32_t size) : ByteBuffer(size, nullptr) {}

ByteBuffer::ByteBuffer(std::uint32_t size, const void* data) : size_(size) {
    if (size_ == 0) {
        return;
    }
    // The () zero-fills the array, which is what the size-only constructor relies on when data is
    // null.
    data_.reset(new unsigned char[size_]());
    if (data != nullptr) {
        std::memcpy(data_.get(), data, size_);
    }
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.size_, other.data_.get()) {}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this != &other) {
        // Copying into a local first leaves *this untouched if the allocation throws.
        ByteBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept : size_(other.size_), data_(std::move(other.data_)) {
    // Resetting the source's size keeps it matching its now null array.
    other.size_ = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        size_ = other.size_;
        data_ = std::move(other.data_);
        other.size_ = 0;
    }
    return *this;
}

void ByteBuffer::Append(const ByteBuffer& other) {
    if (other.size_ == 0) {
        return;
    }
    if (size_ == 0) {
        *this = other;
        return;
    }
    // The joined array is filled completely by the two copies, so it needs no zero-fill.
    std::unique_ptr<unsigned char[]> joined(new unsigned char[size_ + other.size_]);
    std::memcpy(joined.get(), data_.get(), size_);
    std::memcpy(joined.get() + size_, other.data_.get(), other.size_);
    data_ = std::move(joined);
    size_ += other.size_;
}

ByteBuffer operator+(const ByteBuffer& a, const ByteBuffer& b) {
    ByteBuffer result(a);
    result.Append(b);
    return result;
}

bool operator==(const ByteBuffer& a, const ByteBuffer& b) {
    // Two empty buffers are equal without a comparison, since both data pointers are null.
    return a.GetSize() == b.GetSize() &&
           (a.GetSize() == 0 || std::memcmp(a.GetData(), b.GetData(), a.GetSize()) == 0);
}

}  // namespace velostra
