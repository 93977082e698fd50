// ByteBuffer: bytes captured from a stream, kept in one block that grows with
// realloc. The room a reader reads into is left uninitialised, and a large
// block grows in place or by remapping its pages, so keeping N bytes costs
// about N bytes of memory and no copies of what was already read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace golden {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    // A buffer holding a copy of `bytes`. Throws std::bad_alloc.
    static ByteBuffer copy_of(std::span<const std::uint8_t> bytes);
    static ByteBuffer copy_of(std::string_view text);

    // Uninitialised room of at least `at_least` bytes after the kept ones, for
    // a reader to fill; commit(n) then keeps the first n of them. Growing
    // doubles the block, so filling N bytes takes O(log N) reallocations.
    // Throws std::bad_alloc when the block cannot grow.
    std::span<std::uint8_t> room(std::size_t at_least);
    // Keeps `count` more bytes from the room; at most the room's size.
    void commit(std::size_t count) { size_ += count; }

    void append(std::span<const std::uint8_t> bytes);
    void clear() { size_ = 0; }

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    std::uint8_t operator[](std::size_t index) const { return data_[index]; }
    std::uint8_t back() const { return data_[size_ - 1]; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    // The bytes as they are, for text operations such as lossy_text.
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }
    std::vector<std::uint8_t> to_vector() const { return {begin(), end()}; }

    friend bool operator==(const ByteBuffer& left, const ByteBuffer& right) { return left.text() == right.text(); }
    friend bool operator==(const ByteBuffer& left, std::span<const std::uint8_t> right) {
        return left.text() == std::string_view(reinterpret_cast<const char*>(right.data()), right.size());
    }
    friend bool operator==(const ByteBuffer& left, const std::vector<std::uint8_t>& right) {
        return left == std::span<const std::uint8_t>(right);
    }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace golden
