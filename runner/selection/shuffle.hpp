// The shuffled run order: the seed a run is shuffled by, the reordering of its
// cases, and the wall-clock reading behind a clock-chosen seed (kept apart from
// choose_shuffle_seed so that any clock reading can be tried).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "runner/base/records.hpp"
#include "runner/values/result.hpp"
#include "runner/base/runner_failure.hpp"
#include "runner/selection/selection.hpp"

namespace golden {

// shuffle_seed when given; else the wall clock's nanoseconds when `shuffle` is
// set; else none. A clock before 1970 is a runner failure.
Result<std::optional<std::uint64_t>, RunnerFailure> choose_shuffle_seed(const RunOptions& options);

// Reorders the ordinary cases by the seed and the names in their current order.
void shuffle_cases(std::uint64_t seed, std::vector<SelectedCase>& cases);

// Nanoseconds since 1970-01-01 00:00:00 UTC, low 64 bits; a reading before
// that instant is a runner failure ("Failed to get system time...").
Result<std::uint64_t, RunnerFailure> seed_from_clock_reading(std::chrono::system_clock::time_point now);

}  // namespace golden
