// The run's concurrency from the options, TEST_THREADS or the processor count.
#include "runner/concurrency.hpp"

#include <charconv>
#include <thread>

namespace golden {

namespace {

// Digits with an optional leading "+".
std::optional<std::size_t> positive_decimal(std::string_view text) {
    // At most one plus is removed, so "+4" reads as 4, while "++4" and "+-4" are refused by the
    // next check.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that is not a digit, so "8x" leaves `end` short of the
    // text's end and is refused. A number too large for std::size_t sets `error`, and zero is
    // refused as well.
    if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

}  // namespace

Result<std::size_t, RunnerFailure> determine_concurrency(const RunOptions& options, const Environment& environment) {
    // The option wins before the environment is read, so a malformed TEST_THREADS goes unreported
    // when it is given.
    if (options.test_threads) return *options.test_threads;
    if (auto value = environment.get("TEST_THREADS")) {
        if (auto threads = positive_decimal(*value)) return *threads;
        return Err{RunnerFailure("TEST_THREADS is `" + *value + "`, should be a positive integer.")};
    }
    unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? std::size_t{1} : std::size_t{processors};
}

}  // namespace golden
