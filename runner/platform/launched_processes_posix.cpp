// Tracked process groups and run cancellation on POSIX: a fixed table of
// atomic process-group ids that a signal handler can walk, a flag, and a
// pipe whose read end turns readable when the run is cancelled.
#include "runner/platform/launched_processes.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>

#include "runner/platform/guard.hpp"

namespace golden::platform {

namespace {

// Far more tools than can run at once: one per running case, and cases run
// at most a thread per core or TEST_THREADS at a time.
constexpr std::size_t kTrackedGroupSlots = 4096;

std::array<std::atomic<pid_t>, kTrackedGroupSlots> tracked_groups{};
std::atomic<bool> cancelled{false};
std::atomic<int> wake_read_end{-1};
std::atomic<int> wake_write_end{-1};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void make_wake_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    for (int& fd : fds) {
        // Never on a standard stream's number: that would be a write target
        // of the report.
        if (fd < 3) {
            int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            fd = lifted;
        }
    }
    if (fds[0] < 0 || fds[1] < 0) {
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        return;
    }
    wake_write_end.store(fds[1]);
    wake_read_end.store(fds[0]);
}

void ensure_wake_pipe() {
    static std::once_flag once;
    std::call_once(once, make_wake_pipe);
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
    const auto leader = static_cast<pid_t>(group);
    // The guard ends the group should the runner die without ending it.
    guard_process_group(group);
    for (std::atomic<pid_t>& slot : tracked_groups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, leader)) break;
    }
    // Checked after the slot is taken: either cancel_run sees the slot, or
    // this sees the flag.
    return !cancelled.load();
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

void cancel_run() noexcept {
    cancelled.store(true);
    if (int fd = wake_write_end.load(); fd >= 0) {
        const char wake = 1;
        // A full pipe is readable already; nothing else can go wrong here.
        [[maybe_unused]] ssize_t ignored = ::write(fd, &wake, 1);
    }
    for (std::atomic<pid_t>& slot : tracked_groups) {
        if (pid_t leader = slot.load(); leader > 0) end_process_group(leader);
    }
}

bool run_cancelled() noexcept { return cancelled.load(); }

NativeFile cancellation_file() noexcept {
    ensure_wake_pipe();
    return wake_read_end.load();
}

void reset_cancellation() noexcept {
    cancelled.store(false);
    if (int fd = wake_read_end.load(); fd >= 0) {
        char drained[64];
        while (::read(fd, drained, sizeof drained) > 0) {
        }
    }
}

}  // namespace golden::platform
