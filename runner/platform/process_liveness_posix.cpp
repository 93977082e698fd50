// Process liveness through kill(pid, 0), which checks without signalling.
#include "runner/platform/process_liveness.hpp"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace golden::platform {

bool process_is_running(std::uint64_t pid) {
    // 0 and negative ids address process groups, never one process.
    if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    // EPERM: it exists but belongs to someone else.
    return errno != ESRCH;
}

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace golden::platform
