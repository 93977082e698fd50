// Run cancellation on POSIX: a flag, and a pipe whose read end turns
// readable when the run is cancelled.
#include "runner/platform/cancellation.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace golden::platform {

namespace {

std::atomic<bool> cancelled{false};
std::atomic<int> wake_read_end{-1};
std::atomic<int> wake_write_end{-1};
static_assert(std::atomic<int>::is_always_lock_free);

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

void cancel_run() noexcept {
    cancelled.store(true);
    if (int fd = wake_write_end.load(); fd >= 0) {
        const char wake = 1;
        // A full pipe is readable already; nothing else can go wrong here.
        [[maybe_unused]] ssize_t ignored = ::write(fd, &wake, 1);
    }
    run_cancellation_actions();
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
