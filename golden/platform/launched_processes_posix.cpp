// Tracked process groups on POSIX: a fixed table of atomic process-group ids
// that the cancellation, called from a signal handler too, can walk.
#include "golden/platform/launched_processes.hpp"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include "golden/platform/guard.hpp"

namespace golden::platform {

namespace {

// Far more tools than can run at once: one per running case, and cases run
// at most a thread per core or TEST_THREADS at a time.
constexpr std::size_t kTrackedGroupSlots = 4096;

std::array<std::atomic<pid_t>, kTrackedGroupSlots> tracked_groups{};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void end_tracked_groups() noexcept {
    for (std::atomic<pid_t>& slot : tracked_groups) {
        if (pid_t leader = slot.load(); leader > 0) end_process_group(leader);
    }
}

// Registered before the first group is tracked, so that cancel_run sees
// every tracked group.
bool cancellation_ends_tracked_groups() noexcept {
    static const bool registered = add_cancellation_action(end_tracked_groups);
    return registered;
}

}  // namespace

void end_process_group(ProcessGroupHandle group) noexcept {
    if (group <= 0) return;
    const auto leader = static_cast<pid_t>(group);
    ::kill(-leader, SIGKILL);
    // The tool itself too, should it have moved to a group of its own.
    ::kill(leader, SIGKILL);
}

bool track_process_group(ProcessGroupHandle group) noexcept {
    if (!cancellation_ends_tracked_groups()) return false;
    const auto leader = static_cast<pid_t>(group);
    // The guard ends the group should the runner die without ending it.
    guard_process_group(group);
    for (std::atomic<pid_t>& slot : tracked_groups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, leader)) break;
    }
    // Checked after the slot is taken: either cancel_run sees the slot, or
    // this sees the flag.
    return !run_cancelled();
}

void untrack_process_group(ProcessGroupHandle group) noexcept {
    const auto leader = static_cast<pid_t>(group);
    // Before the tool is waited for, so the guard never ends a reused id.
    release_process_group(group);
    for (std::atomic<pid_t>& slot : tracked_groups) {
        pid_t expected = leader;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

}  // namespace golden::platform
