// The runner's settings that come from environment variables rather than
// options: read once, when the run starts, into values that are handed down
// as the options are, so nothing below reads the environment again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "runner/base/environment.hpp"
#include "runner/base/output_limit.hpp"
#include "runner/values/result.hpp"

namespace golden {

struct EnvironmentSettings {
    // GOLDEN_EXPLAIN: set to anything but "0".
    bool explain = false;
    // GOLDEN_SLOWEST: how many of the slowest cases a console report lists
    // after its summary; 0 when unset or empty.
    std::size_t slowest = 0;
    // GOLDEN_OUTPUT_LIMIT: the bytes shown of each output stream.
    std::size_t output_limit = kDefaultOutputLimit;
    // TEST_MIN_STACK: the stack size asked for case threads, when it holds a
    // decimal byte count; any other value leaves the default.
    std::optional<std::size_t> min_stack;
};

// The settings, or the text of the first unusable value: it names the
// variable and shows the value.
[[nodiscard]] Result<EnvironmentSettings, std::string> read_environment_settings(const Environment& environment);

}  // namespace golden
