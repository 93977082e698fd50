// The run's concurrency: the option, then TEST_THREADS, then the processors.
#include "runner/execution/concurrency.hpp"

#include <gtest/gtest.h>

namespace golden {
namespace {

// Checks which source determine_concurrency takes its thread count from, with the environment
// passed in as a value so that the process's own variables play no part.
TEST(Concurrency, TestThreadsVariableMustBeAPositiveDecimal) {
    struct Row {
        std::string value;
        std::optional<std::size_t> threads;  // absent: a runner failure
    };
    // One plus sign and leading zeros are accepted, so 007 is 7. The twenty nines exceed a 64-bit
    // number and must be refused, not wrapped round.
    const Row rows[] = {{"3", 3}, {"+3", 3}, {"007", 7}, {"0", {}},   {"-1", {}},
                        {"", {}}, {"++3", {}}, {"3x", {}}, {"99999999999999999999", {}}};
    for (const Row& row : rows) {
        auto answer = determine_concurrency(RunOptions{}, Environment().set("TEST_THREADS", row.value));
        if (row.threads) {
            ASSERT_TRUE(answer.ok()) << row.value;
            EXPECT_EQ(answer.value(), *row.threads);
        } else {
            ASSERT_FALSE(answer.ok()) << row.value;
            EXPECT_EQ(answer.error().message, "TEST_THREADS is `" + row.value + "`, should be a positive integer.");
        }
    }
}

TEST(Concurrency, TheOptionWinsAndProcessorsAreTheDefault) {
    RunOptions options;
    options.test_threads = 5;
    // The variable holds a value that would fail if it were read, so getting 5 shows the option
    // ends the search.
    EXPECT_EQ(determine_concurrency(options, Environment().set("TEST_THREADS", "0")).value(), 5u);
    auto fallback = determine_concurrency(RunOptions{}, Environment());
    ASSERT_TRUE(fallback.ok());
    EXPECT_GE(fallback.value(), 1u);
}

}  // namespace
}  // namespace golden
