// The run's concurrency from the options, TEST_THREADS or the processor count.
#include "runner/execution/concurrency.hpp"

#include <thread>

#include "runner/base/decimal_number.hpp"

namespace golden {

Result<std::size_t, RunnerFailure> determine_concurrency(const RunOptions& options, const Environment& environment) {
    // The option is returned as given; TEST_THREADS is consulted only without it.
    if (options.test_threads) return *options.test_threads;
    if (auto value = environment.get("TEST_THREADS")) {
        auto threads = parse_decimal(*value);
        // Zero parses as a number but is refused here, and gets the same message as text that does
        // not parse.
        if (threads.ok() && threads.value() != 0) return static_cast<std::size_t>(threads.value());
        return Err{RunnerFailure("TEST_THREADS is `" + *value + "`, should be a positive integer.")};
    }
    unsigned processors = std::thread::hardware_concurrency();
    // The standard library returns 0 when it cannot determine the processor count, so one case at
    // a time is the fallback.
    return processors == 0 ? std::size_t{1} : std::size_t{processors};
}

}  // namespace golden
