// Reading the runner's environment settings.
#include "runner/cli/environment_settings.hpp"

#include <charconv>
#include <limits>

#include "runner/base/decimal_number.hpp"

namespace golden {

namespace {

// Turns environment variables into one settings value, treating bad input in two ways. An unusable
// GOLDEN_SLOWEST or output limit ends the reading with an error text, and the first one met wins,
// while a malformed stack size counts as unset.
Result<std::size_t, std::string> slowest_count(const Environment& environment) {
    std::optional<std::string> value = environment.get("GOLDEN_SLOWEST");
    if (!value || value->empty()) return std::size_t{0};
    auto count = parse_decimal(*value);
    // An explicit 0 is refused, although an unset or empty variable yields 0. The upper bound is
    // tested before the cast below, which would otherwise cut off a larger number.
    if (!count.ok() || count.value() == 0 || count.value() > std::numeric_limits<std::size_t>::max()) {
        return Err{"GOLDEN_SLOWEST is `" + *value + "`, should be a positive integer."};
    }
    return static_cast<std::size_t>(count.value());
}

std::optional<std::size_t> min_stack(const Environment& environment) {
    std::optional<std::string> value = environment.get("TEST_MIN_STACK");
    if (!value) return std::nullopt;
    std::size_t parsed = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), parsed);
    // from_chars stops at the first character that is not a digit, so "8192k" parses as 8192 with
    // `end` short of the text; comparing `end` rejects it. An empty value fails through `error`.
    if (error != std::errc() || end != value->data() + value->size()) return std::nullopt;
    return parsed;
}

// A variable set to anything but exactly "0".
bool switched_on(const Environment& environment, std::string_view variable) {
    std::optional<std::string> value = environment.get(variable);
    return value && *value != "0";
}

}  // namespace

Result<EnvironmentSettings, std::string> read_environment_settings(const Environment& environment) {
    EnvironmentSettings settings;
    settings.explain = switched_on(environment, "GOLDEN_EXPLAIN");
    auto slowest = slowest_count(environment);
    if (!slowest) return Err{std::move(slowest.error())};
    settings.slowest = slowest.value();
    std::optional<std::string> limit_value = environment.get(kOutputLimitVariable);
    // The view points into limit_value, which therefore has to stay alive during the call.
    auto limit = parse_output_limit(limit_value ? std::optional<std::string_view>(*limit_value) : std::nullopt);
    if (!limit) return Err{std::move(limit.error())};
    settings.output_limit = limit.value();
    settings.min_stack = min_stack(environment);
    return settings;
}

}  // namespace golden
