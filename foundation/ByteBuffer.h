#pragma once
#include <cstdint>
#include <memory>

namespace velostra {

// An owned byte array of exactly GetSize() bytes (no array when empty): raw
// registry values, binary XML attributes, stored proxy settings.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // size zero-filled bytes.
    explicit ByteBuffer(std::uint32_t size);
    // A copy of size bytes from data; zero-filled when data is null.
    ByteBuffer(std::uint32_t size, const void* data);

    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    std::uint32_t GetSize() const { return size_; }
    bool IsEmpty() const { return size_ == 0; }
    // Null when empty.
    unsigned char* GetData() { return data_.get(); }
    const unsigned char* GetData() const { return data_.get(); }

    // Appends other's bytes.
    void Append(const ByteBuffer& other);

private:
    std::uint32_t size_ = 0;
    std::unique_ptr<unsigned char[]> data_;
};

// a's bytes followed by b's.
ByteBuffer operator+(const ByteBuffer& a, const ByteBuffer& b);

bool operator==(const ByteBuffer& a, const ByteBuffer& b);
inline bool operator!=(const ByteBuffer& a, const ByteBuffer& b) { return !(a == b); }

}  // namespace velostra
