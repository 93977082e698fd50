// The shuffled run order: the seed, and a Fisher-Yates pass driven by
// SipHash-1-3 over the seed and a hash of all admitted names, so that a seed
// repeats an order exactly over the same selection.
#include "runner/selection/shuffle.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "runner/selection/siphash.hpp"

namespace golden {

namespace {

void append_le64(std::string& bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t hash_bytes(std::string_view bytes) { return siphash13(bytes, 0, 0); }

// One hash over the count and every (name, padding mark) in the current order.
std::uint64_t names_hash(const std::vector<SelectedCase>& cases) {
    std::string bytes;
    append_le64(bytes, cases.size());
    for (const SelectedCase& selected : cases) {
        append_le64(bytes, 2);
        bytes += selected.desc.name();
        bytes.push_back(static_cast<char>(0xff));
        append_le64(bytes, static_cast<std::uint64_t>(selected.desc.padding));
    }
    return hash_bytes(bytes);
}

}  // namespace

Result<std::uint64_t, RunnerFailure> seed_from_clock_reading(std::chrono::system_clock::time_point now) {
    const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
    if (since_epoch.count() < 0) {
        return Err{RunnerFailure("Failed to get system time: the clock reads before 1970-01-01 00:00:00 UTC")};
    }
    return static_cast<std::uint64_t>(since_epoch.count());
}

Result<std::optional<std::uint64_t>, RunnerFailure> choose_shuffle_seed(const RunOptions& options) {
    using Seed = std::optional<std::uint64_t>;
    if (options.shuffle_seed) return Seed{*options.shuffle_seed};
    if (!options.shuffle) return Seed{};
    auto reading = seed_from_clock_reading(std::chrono::system_clock::now());
    if (!reading) return Err{std::move(reading).error()};
    return Seed{reading.value()};
}

void shuffle_cases(std::uint64_t seed, std::vector<SelectedCase>& cases) {
    const std::size_t count = cases.size();
    const std::uint64_t names = names_hash(cases);
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < count; ++i) {
        std::string step;
        append_le64(step, state);
        append_le64(step, names);
        state = hash_bytes(step);
        const std::size_t j = i + static_cast<std::size_t>(state % (count - i));
        std::swap(cases[i], cases[j]);
    }
}

}  // namespace golden
