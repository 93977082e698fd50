// The wall-clock reading behind a clock-chosen shuffle seed, kept apart from
// choose_shuffle_seed so that any clock reading can be tried.
#pragma once

#include <chrono>
#include <cstdint>

#include "runner/base/result.hpp"
#include "runner/base/runner_failure.hpp"

namespace golden {

// Nanoseconds since 1970-01-01 00:00:00 UTC, low 64 bits; a reading before
// that instant is a runner failure ("Failed to get system time...").
Result<std::uint64_t, RunnerFailure> seed_from_clock_reading(std::chrono::system_clock::time_point now);

}  // namespace golden
