// ByteBuffer: what readers commit is kept exactly across the block's growth,
// and a move hands over the block.
#include "runner/values/byte_buffer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace golden {
namespace {

// Bytes that differ from one position to the next, so a lost or moved piece shows.
std::uint8_t pattern_byte(std::size_t at) { return static_cast<std::uint8_t>(at * 7 + at / 251); }

// Fills buffers through room and commit with a position-dependent pattern and reads it back after
// the block has grown, then checks who holds the block after moves and that equality goes by
// content. The growth rows take different paths: 4096-byte reads double the first 64 KiB block up
// to 1 MiB, while a 3 MiB request on an empty buffer sets the block's size itself.
TEST(ByteBuffer, KeepsEveryCommittedByteAcrossGrowth) {
    struct Row {
        const char* title;
        std::size_t asked;      // the room asked for each time
        std::size_t committed;  // how much of it is filled
        std::size_t total;
    };
    const Row rows[] = {
        {"reads that fill what they asked for", 4096, 4096, 1 << 20},
        {"short reads into a large room", 64 * 1024, 1000, 300 * 1000},
        {"a room larger than a doubling", 3 << 20, 3 << 20, 9 << 20},
        {"reads that commit nothing in between", 100, 0, 0},
    };
    for (const Row& row : rows) {
        ByteBuffer buffer;
        std::size_t written = 0;
        // A total of 0 would end the loop at once, so that row runs for three steps instead. In a
        // row with a total, committed must be above 0, or written never advances.
        for (std::size_t step = 0; written < row.total || (row.total == 0 && step < 3); ++step) {
            std::span<std::uint8_t> room = buffer.room(row.asked);
            ASSERT_GE(room.size(), row.asked) << row.title;
            std::size_t count = std::min(row.committed, row.total - written);
            for (std::size_t i = 0; i < count; ++i) room[i] = pattern_byte(written + i);
            buffer.commit(count);
            written += count;
        }
        ASSERT_EQ(buffer.size(), row.total) << row.title;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < buffer.size(); ++i) wrong += buffer[i] != pattern_byte(i);
        EXPECT_EQ(wrong, 0u) << row.title;
    }
}

TEST(ByteBuffer, AMoveHandsOverTheBlockAndLeavesAnEmptyBuffer) {
    ByteBuffer source = ByteBuffer::copy_of(std::string_view("captured"));
    const std::uint8_t* block = source.data();
    ByteBuffer target = std::move(source);
    EXPECT_EQ(target.data(), block);
    EXPECT_EQ(target.text(), "captured");
    // Reading source after the move is defined here, because ByteBuffer's move constructor sets
    // its pointer to null and its size to 0.
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.data(), nullptr);

    ByteBuffer other = ByteBuffer::copy_of(std::string_view("old"));
    // The block holding "old" is freed before the new pointer is taken over.
    other = std::move(target);
    EXPECT_EQ(other.data(), block);
    EXPECT_EQ(other.text(), "captured");
    EXPECT_TRUE(target.empty());
}

TEST(ByteBuffer, ComparesByItsBytesWithBuffersAndVectors) {
    const std::vector<std::uint8_t> bytes{'a', 0, 0xFF, '\n'};
    ByteBuffer buffer = ByteBuffer::copy_of(bytes);
    EXPECT_EQ(buffer.size(), 4u);
    EXPECT_TRUE(buffer == bytes);
    // A vector on the left compiles through C++20's reversed operands for operator==.
    EXPECT_TRUE(bytes == buffer);
    EXPECT_TRUE(buffer == ByteBuffer::copy_of(bytes));
    EXPECT_FALSE(buffer == ByteBuffer::copy_of(std::string_view("a")));
    EXPECT_FALSE(ByteBuffer() == bytes);
    EXPECT_TRUE(ByteBuffer() == std::vector<std::uint8_t>{});
    EXPECT_EQ(buffer.to_vector(), bytes);
}

}  // namespace
}  // namespace golden
