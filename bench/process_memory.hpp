// How much memory this process holds, for the benchmarks' bytes-per-case and
// bytes-per-captured-byte figures.
#pragma once

#include <cstddef>
#include <optional>

namespace golden::bench {

// The bytes of this process that are resident in memory right now.
std::optional<std::size_t> resident_bytes();

// The most bytes this process has had resident at any one time so far.
std::optional<std::size_t> peak_resident_bytes();

// Starts a new peak: the peak below becomes what is resident now. False when
// the system cannot do it.
bool restart_peak_resident();

// The most bytes resident at one time since restart_peak_resident.
std::optional<std::size_t> peak_resident_since_restart();

}  // namespace golden::bench
