// How much memory this process holds, for the benchmarks' bytes-per-case and
// bytes-per-captured-byte figures, and how often its threads gave up the CPU,
// for their wake-ups per case.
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

// Gives the memory the allocator holds free back to the system where it can,
// so that a peak measured next counts what the work allocates even when it
// reuses blocks freed before.
void release_free_memory();

// The voluntary context switches of this process so far, of all its threads,
// ended ones included: each time a thread waited (for a lock, a join, a
// queue) and was woken again. Preemption by other work is not counted.
std::optional<std::size_t> voluntary_context_switches();

}  // namespace golden::bench
