// Tracked job objects and run cancellation on Windows: a fixed table of
// atomic job handles that the console control handler can walk, a flag, and
// a manual-reset event that is set when the run is cancelled.
#include "runner/platform/launched_processes.hpp"

#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>

namespace golden::platform {

namespace {

// Far more tools than can run at once: one per running case, and cases run
// at most a thread per core or TEST_THREADS at a time.
constexpr std::size_t kTrackedGroupSlots = 4096;

// The exit code of every process of an ended job, as `taskkill /f` ends one.
constexpr UINT kEndedExitCode = 1;

std::array<std::atomic<ProcessGroupHandle>, kTrackedGroupSlots> tracked_groups{};
std::atomic<bool> cancelled{false};
std::atomic<HANDLE> cancellation_event{nullptr};
static_assert(std::atomic<ProcessGroupHandle>::is_always_lock_free && std::atomic<HANDLE>::is_always_lock_free);

void make_cancellation_event() {
    // Manual reset: once set it stays set for every wait until
    // reset_cancellation. Not inherited by the tools the runner starts.
    cancellation_event.store(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

void ensure_cancellation_event() {
    static std::once_flag once;
    std::call_once(once, make_cancellation_event);
}

}  // namespace

void end_process_group(ProcessGroupHandle group) noexcept {
    if (group == 0 || group == kNoFile) return;
    TerminateJobObject(reinterpret_cast<HANDLE>(group), kEndedExitCode);
}

bool track_process_group(ProcessGroupHandle group) noexcept {
    for (std::atomic<ProcessGroupHandle>& slot : tracked_groups) {
        ProcessGroupHandle empty = 0;
        if (slot.compare_exchange_strong(empty, group)) break;
    }
    // Checked after the slot is taken: either cancel_run sees the slot, or
    // this sees the flag.
    return !cancelled.load();
}

void untrack_process_group(ProcessGroupHandle group) noexcept {
    for (std::atomic<ProcessGroupHandle>& slot : tracked_groups) {
        ProcessGroupHandle expected = group;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

void cancel_run() noexcept {
    cancelled.store(true);
    if (HANDLE event = cancellation_event.load(); event != nullptr) SetEvent(event);
    for (std::atomic<ProcessGroupHandle>& slot : tracked_groups) {
        if (ProcessGroupHandle group = slot.load(); group != 0) end_process_group(group);
    }
}

bool run_cancelled() noexcept { return cancelled.load(); }

NativeFile cancellation_file() noexcept {
    ensure_cancellation_event();
    HANDLE event = cancellation_event.load();
    return event != nullptr ? reinterpret_cast<NativeFile>(event) : kNoFile;
}

void reset_cancellation() noexcept {
    cancelled.store(false);
    if (HANDLE event = cancellation_event.load(); event != nullptr) ResetEvent(event);
}

}  // namespace golden::platform
