// Reading TEST_TOTAL_SHARDS and TEST_SHARD_INDEX.
#include "runner/cli/sharding_variables.hpp"

#include "runner/base/decimal_number.hpp"

namespace golden {

namespace {

constexpr const char* kTotalVariable = "TEST_TOTAL_SHARDS";
constexpr const char* kIndexVariable = "TEST_SHARD_INDEX";

// Puts the variable's name and its raw value into the error, so one function serves both variables
// and the user sees exactly what was set.
Result<std::uint64_t, std::string> shard_number(const char* variable, const std::string& value) {
    auto number = parse_decimal(value);
    if (!number) {
        return Err{std::string(variable) + " must be a decimal number, but is `" + value + "` (" +
                   std::string(describe(number.error())) + ")"};
    }
    return number.value();
}

}  // namespace

Result<std::optional<Sharding>, std::string> read_sharding(const Environment& environment) {
    std::optional<std::string> total_text = environment.get(kTotalVariable);
    std::optional<std::string> index_text = environment.get(kIndexVariable);
    // Both unset means an unsharded run, which is a success holding an empty optional. One without
    // the other is an error below, not a silent full run.
    if (!total_text && !index_text) return std::optional<Sharding>();
    if (!total_text) {
        return Err{std::string(kIndexVariable) + " is set but " + kTotalVariable + " is not; sharding needs both"};
    }
    if (!index_text) {
        return Err{std::string(kTotalVariable) + " is set but " + kIndexVariable + " is not; sharding needs both"};
    }
    auto total = shard_number(kTotalVariable, *total_text);
    if (!total) return Err{std::move(total.error())};
    // Zero is refused here because the range check below would otherwise reject every index and
    // blame TEST_SHARD_INDEX for it.
    if (total.value() == 0) {
        return Err{std::string(kTotalVariable) + " must be at least 1, but is `" + *total_text + "`"};
    }
    auto index = shard_number(kIndexVariable, *index_text);
    if (!index) return Err{std::move(index.error())};
    // Indices count from zero: with a total of 4, the values 0 to 3 pass and 4 is refused.
    if (index.value() >= total.value()) {
        return Err{std::string(kIndexVariable) + " must be less than " + kTotalVariable + " (" +
                   std::to_string(total.value()) + "), but is `" + *index_text + "`"};
    }
    return std::optional<Sharding>(Sharding{total.value(), index.value()});
}

}  // namespace golden
