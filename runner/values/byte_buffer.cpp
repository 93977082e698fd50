// The realloc-grown block of ByteBuffer.
#include "runner/values/byte_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace golden {

namespace {

// The first block: one pipe's worth, so that a short output takes one allocation.
constexpr std::size_t kFirstCapacity = 64 * 1024;

}  // namespace

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

ByteBuffer ByteBuffer::copy_of(std::span<const std::uint8_t> bytes) {
    ByteBuffer buffer;
    buffer.append(bytes);
    return buffer;
}

ByteBuffer ByteBuffer::copy_of(std::string_view text) {
    return copy_of(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::span<std::uint8_t> ByteBuffer::room(std::size_t at_least) {
    if (capacity_ - size_ < at_least) {
        if (at_least > SIZE_MAX / 2 - size_) throw std::bad_alloc();
        std::size_t wanted = std::max({kFirstCapacity, capacity_ * 2, size_ + at_least});
        // realloc leaves the new room uninitialised; a block of the allocator's
        // own mapping grows by remapping its pages rather than copying them.
        void* grown = std::realloc(data_, wanted);
        if (grown == nullptr) throw std::bad_alloc();
        data_ = static_cast<std::uint8_t*>(grown);
        capacity_ = wanted;
    }
    return {data_ + size_, capacity_ - size_};
}

void ByteBuffer::append(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    std::span<std::uint8_t> free = room(bytes.size());
    std::memcpy(free.data(), bytes.data(), bytes.size());
    commit(bytes.size());
}

}  // namespace golden
