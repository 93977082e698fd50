// Parsing of the duration variables "WARN_MS,CRITICAL_MS".
#include "runner/cli/time_thresholds.hpp"

#include <limits>
#include <optional>
#include <string>

#include "runner/base/decimal_number.hpp"

namespace golden {
namespace {

// Milliseconds as nanoseconds; values beyond what nanoseconds can hold (some
// 292 years) saturate instead of overflowing.
Nanoseconds from_milliseconds(std::uint64_t milliseconds) {
    // The division rounds down, so the limit itself still converts without overflow; with a 64-bit
    // count it is 9'223'372'036'854 milliseconds.
    constexpr auto limit = static_cast<std::uint64_t>(Nanoseconds::max().count() / 1'000'000);
    if (milliseconds > limit) return Nanoseconds::max();
    // The check above keeps the value within the signed range, so the cast cannot turn it
    // negative, and the implicit conversion to nanoseconds cannot overflow.
    return std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds));
}

Result<std::uint64_t, RunnerFailure> read_part(std::string_view variable, std::string_view part) {
    auto number = parse_decimal(part);
    if (!number)
        return Err{RunnerFailure("Duration value in variable " + std::string(variable) +
                                 " is expected to be a number, but got " + std::string(part))};
    return number.value();
}

// The pair a variable gives; absent when the variable is unset.
Result<std::optional<WarnCritical>, RunnerFailure> read_pair(const Environment& environment,
                                                             std::string_view variable) {
    std::optional<std::string> value = environment.get(variable);
    // An unset variable is a success holding an empty optional, which the caller can tell apart
    // from a failure.
    if (!value) return std::optional<WarnCritical>{};
    // Only the first comma splits the value: "1,2,3" gives "1" and "2,3", and the second part goes
    // to read_part whole.
    std::size_t comma = value->find(',');
    if (comma == std::string::npos)
        return Err{RunnerFailure("Duration variable " + std::string(variable) +
                                 " expected to have 2 numbers separated by comma, but got " + *value)};
    // Both parts are views into `value`, which lives until the function returns. The warn part is
    // read first, so its error is the one reported when both are malformed.
    auto warn = read_part(variable, std::string_view(*value).substr(0, comma));
    if (!warn) return Err{std::move(warn.error())};
    auto critical = read_part(variable, std::string_view(*value).substr(comma + 1));
    if (!critical) return Err{std::move(critical.error())};
    // The raw milliseconds are compared, before from_milliseconds can saturate two different large
    // values to the same maximum. Equal times pass: "100,100" is accepted, "200,100" is not.
    if (warn.value() > critical.value())
        return Err{RunnerFailure("Test execution warn time should be less or equal to the critical time")};
    return std::optional<WarnCritical>{WarnCritical{from_milliseconds(warn.value()), from_milliseconds(critical.value())}};
}

}  // namespace

Result<TimeLimits, RunnerFailure> read_time_limits(const Environment& environment, bool ensure_time) {
    TimeLimits limits;
    limits.ensure_time = ensure_time;
    struct KindVariable {
        std::string_view variable;
        WarnCritical* pair;
    };
    // Each entry points into the local `limits`, so a pair that was read lands directly in the
    // result.
    const KindVariable kinds[] = {
        {"TEST_TIME_UNIT", &limits.unit},
        {"TEST_TIME_INTEGRATION", &limits.integration},
        {"TEST_TIME_DOCTEST", &limits.documentation},
    };
    for (const KindVariable& kind : kinds) {
        auto pair = read_pair(environment, kind.variable);
        if (!pair) return Err{std::move(pair.error())};
        // The outer result was checked above; an empty optional here means the variable is unset,
        // and the default in `limits` stays.
        if (pair.value()) *kind.pair = *pair.value();
    }
    return limits;
}

}  // namespace golden
