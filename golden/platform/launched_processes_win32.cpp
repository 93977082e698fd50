// Tracked job objects on Windows: a fixed table of atomic job handles that
// the cancellation, called from the console control handler too, can walk.
#include "golden/platform/launched_processes.hpp"

#include <windows.h>

#include <array>
#include <atomic>

namespace golden::platform {

namespace {

// Far more tools than can run at once: one per running case, and cases run
// at most a thread per core or TEST_THREADS at a time.
constexpr std::size_t kTrackedGroupSlots = 4096;

// The exit code of every process of an ended job, as `taskkill /f` ends one.
constexpr UINT kEndedExitCode = 1;

std::array<std::atomic<ProcessGroupHandle>, kTrackedGroupSlots> tracked_groups{};
static_assert(std::atomic<ProcessGroupHandle>::is_always_lock_free);

void end_tracked_groups() noexcept {
    for (std::atomic<ProcessGroupHandle>& slot : tracked_groups) {
        if (ProcessGroupHandle group = slot.load(); group != 0) end_process_group(group);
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
    if (group == 0 || group == kNoFile) return;
    TerminateJobObject(reinterpret_cast<HANDLE>(group), kEndedExitCode);
}

bool track_process_group(ProcessGroupHandle group) noexcept {
    if (!cancellation_ends_tracked_groups()) return false;
    for (std::atomic<ProcessGroupHandle>& slot : tracked_groups) {
        ProcessGroupHandle empty = 0;
        if (slot.compare_exchange_strong(empty, group)) break;
    }
    // Checked after the slot is taken: either cancel_run sees the slot, or
    // this sees the flag.
    return !run_cancelled();
}

void untrack_process_group(ProcessGroupHandle group) noexcept {
    for (std::atomic<ProcessGroupHandle>& slot : tracked_groups) {
        ProcessGroupHandle expected = group;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

}  // namespace golden::platform
