// The queue through which case threads hand in their results: values come
// out in the order they went in, across the ring's wrap and its growth, and a
// waiting receiver is woken by a sender on another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "runner/execution/result_queue.hpp"

namespace {

using golden::ResultQueue;

TEST(ResultQueue, KeepsOrderAcrossTheRingsWrapWithoutGrowing) {
    ResultQueue<std::string> queue;
    queue.reserve(2);
    // Two waiting at most, as with two cases running: the slots are reused.
    for (int round = 0; round < 5; ++round) {
        queue.send("a" + std::to_string(round));
        queue.send("b" + std::to_string(round));
        EXPECT_EQ(queue.receive(), "a" + std::to_string(round));
        queue.send("c" + std::to_string(round));
        EXPECT_EQ(queue.receive(), "b" + std::to_string(round));
        EXPECT_EQ(queue.receive(), "c" + std::to_string(round));
    }
    EXPECT_EQ(queue.room(), 2u);
}

TEST(ResultQueue, MoreValuesThanTheRoomAreAllKeptInOrder) {
    ResultQueue<std::string> queue;
    queue.reserve(3);
    queue.send("first");
    queue.send("second");
    EXPECT_EQ(queue.receive(), "first");
    // The ring has wrapped; growing must keep the waiting values in order.
    for (int i = 0; i < 5; ++i) queue.send(std::to_string(i));
    EXPECT_GT(queue.room(), 3u);
    EXPECT_EQ(queue.receive(), "second");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(queue.receive(), std::to_string(i));
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    EXPECT_FALSE(queue.receive_until(soon).has_value());
}

TEST(ResultQueue, AWaitingReceiverGetsAValueSentFromAnotherThread) {
    ResultQueue<std::string> queue;
    queue.reserve(1);
    std::thread sender([&] { queue.send("handed in"); });
    const auto later = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::optional<std::string> received = queue.receive_until(later);
    sender.join();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, "handed in");
}

}  // namespace
