// Tools' escaped descendants on Linux. The suite is a child subreaper, so an
// orphan of a tool's tree becomes the suite's child rather than init's. A
// tool's processes are found in /proc: by process group, by parent chains
// from those, and, for the orphans the suite adopted, by an environment entry
// that only the tool's processes carry. Each is signalled through a pidfd
// after its start time was checked again, so a reused id is never hit.
//
// Adopted orphans are reaped here, but only those: a child its starter waits
// for (a tool, whose exit status its case reads) is known before the reaper
// can see it, and a child that stayed in the suite's own process group (the
// guard, a child some other code started and waits for) is never one a tool
// started, so it is left alone too.
//
// The owner marks are drawn from getrandom, or /dev/urandom where the kernel
// lacks it.
//
// Linux-only: PR_SET_CHILD_SUBREAPER, /proc, pidfds, getrandom.
#include "golden/platform/process_descendants.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace golden::platform {

namespace {

// Looked up again at most this often: enough for processes that fork while
// they are ended, not endless for one that forks without pause.
constexpr int kMaxLookups = 16;
// Environments larger than this are not searched to their end.
constexpr std::size_t kMaxEnvironment = 4 * 1024 * 1024;

std::atomic<bool> adopting{false};
// Shared while children are started, exclusive while orphans are reaped.
std::shared_mutex starting;
std::mutex own_children_lock;
std::vector<pid_t> own_children;

bool is_own_child(pid_t pid) {
    std::lock_guard lock(own_children_lock);
    return std::find(own_children.begin(), own_children.end(), pid) != own_children.end();
}

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = 0;
    unsigned long long start = 0;  // since boot, in clock ticks
};

std::optional<ProcessEntry> read_entry(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[1024];
    ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0) return std::nullopt;
    text[size] = '\0';
    // The name is in parentheses and may hold anything, ")" included.
    const char* fields = std::strrchr(text, ')');
    if (fields == nullptr || fields[1] != ' ') return std::nullopt;
    ProcessEntry entry;
    entry.pid = pid;
    entry.state = fields[2];
    // After the state: parent, group, then 16 more fields to the start time.
    char* at = const_cast<char*>(fields + 3);
    entry.parent = static_cast<pid_t>(std::strtol(at, &at, 10));
    entry.group = static_cast<pid_t>(std::strtol(at, &at, 10));
    for (int skipped = 0; skipped < 16; ++skipped) (void)std::strtoll(at, &at, 10);
    entry.start = std::strtoull(at, &at, 10);
    return entry;
}

std::vector<ProcessEntry> all_processes() {
    std::vector<ProcessEntry> processes;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return processes;
    while (const dirent* item = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        if (auto entry = read_entry(static_cast<pid_t>(pid))) processes.push_back(*entry);
    }
    ::closedir(proc);
    return processes;
}

// Whether the process's environment holds `mark` as one whole entry.
bool environment_holds(pid_t pid, std::string_view mark) {
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string environment;
    char chunk[16384];
    for (ssize_t size; environment.size() < kMaxEnvironment && (size = ::read(fd, chunk, sizeof chunk)) > 0;) {
        environment.append(chunk, static_cast<std::size_t>(size));
    }
    ::close(fd);
    for (std::size_t at = 0; at < environment.size();) {
        std::size_t end = environment.find('\0', at);
        if (end == std::string::npos) end = environment.size();
        if (std::string_view(environment).substr(at, end - at) == mark) return true;
        at = end + 1;
    }
    return false;
}

// SIGKILL for the process of `entry`, only if the id still names it.
bool kill_same_process(const ProcessEntry& entry) {
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    long pidfd = ::syscall(SYS_pidfd_open, entry.pid, 0);
    if (pidfd >= 0) {
        std::optional<ProcessEntry> now = read_entry(entry.pid);
        const bool same = now && now->start == entry.start;
        if (same) (void)::syscall(SYS_pidfd_send_signal, static_cast<int>(pidfd), SIGKILL, nullptr, 0);
        ::close(static_cast<int>(pidfd));
        return same;
    }
    if (errno == ESRCH) return false;
#endif
    std::optional<ProcessEntry> now = read_entry(entry.pid);
    return now && now->start == entry.start && ::kill(entry.pid, SIGKILL) == 0;
}

// The tool's processes among `processes`: its group, adopted orphans with
// the mark, and every descendant of those.
std::unordered_set<pid_t> tool_processes(const std::vector<ProcessEntry>& processes, pid_t leader,
                                         std::string_view mark) {
    const pid_t self = ::getpid();
    std::unordered_set<pid_t> members;
    std::vector<pid_t> frontier;
    std::unordered_multimap<pid_t, pid_t> children;
    for (const ProcessEntry& entry : processes) {
        children.emplace(entry.parent, entry.pid);
        const bool in_group = entry.pid == leader || entry.group == leader;
        const bool marked_orphan = !in_group && !mark.empty() && entry.parent == self && entry.state != 'Z' &&
                                   !is_own_child(entry.pid) && environment_holds(entry.pid, mark);
        if (in_group || marked_orphan) {
            members.insert(entry.pid);
            frontier.push_back(entry.pid);
        }
    }
    while (!frontier.empty()) {
        const pid_t parent = frontier.back();
        frontier.pop_back();
        auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (it->second != self && members.insert(it->second).second) frontier.push_back(it->second);
        }
    }
    return members;
}

void reap(pid_t pid) {
    siginfo_t ignored{};
    (void)::waitid(P_PID, static_cast<id_t>(pid), &ignored, WEXITED | WNOHANG);
}

// An exited child that none of ours waits for and that left our group.
bool is_exited_orphan(pid_t pid, pid_t own_group) {
    if (is_own_child(pid)) return false;
    std::optional<ProcessEntry> entry = read_entry(pid);
    return entry && entry->state == 'Z' && entry->group != own_group;
}

// The child the system names first among those that exited, unreaped.
pid_t first_exited_child() {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return 0;
    return info.si_pid;
}

// Fills `bytes` from the system's random source; false when it cannot.
bool random_bytes(unsigned char* bytes, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t count = ::getrandom(bytes + got, size - got, 0);
        if (count > 0) got += static_cast<std::size_t>(count);
        else if (count < 0 && errno == EINTR) continue;
        else break;
    }
    if (got == size) return true;
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    got = 0;
    while (got < size) {
        const ssize_t count = ::read(fd, bytes + got, size - got);
        if (count > 0) got += static_cast<std::size_t>(count);
        else if (count < 0 && errno == EINTR) continue;
        else break;
    }
    ::close(fd);
    return got == size;
}

// The run's token: 128 random bits in hex, or empty.
std::string run_token() {
    unsigned char bytes[16];
    if (!random_bytes(bytes, sizeof bytes)) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += kDigits[byte >> 4];
        token += kDigits[byte & 0xf];
    }
    return token;
}

}  // namespace

std::string new_owner_mark() {
    static const std::string token = run_token();
    static std::atomic<unsigned long long> serial{0};
    if (token.empty()) return {};
    return std::string(kOwnerMarkName) + "=" + token + "-" + std::to_string(serial.fetch_add(1) + 1);
}

void adopt_orphaned_descendants() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, [] {
            if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0) adopting.store(true);
        });
    } catch (...) {
        // Not adopting: orphans go to the system as before.
    }
}

void end_descendants(std::intptr_t group, std::string_view mark) noexcept {
    const auto leader = static_cast<pid_t>(group);
    if (leader <= 0) return;
    try {
        std::vector<std::pair<pid_t, unsigned long long>> signalled;
        for (int lookup = 0; lookup < kMaxLookups; ++lookup) {
            const std::vector<ProcessEntry> processes = all_processes();
            const std::unordered_set<pid_t> members = tool_processes(processes, leader, mark);
            // Looked up before the group goes, while parent chains still hold.
            ::kill(-leader, SIGKILL);
            bool new_one = false;
            for (const ProcessEntry& entry : processes) {
                if (entry.state == 'Z' || !members.contains(entry.pid)) continue;
                const std::pair<pid_t, unsigned long long> id{entry.pid, entry.start};
                if (std::find(signalled.begin(), signalled.end(), id) != signalled.end()) continue;
                if (kill_same_process(entry)) {
                    signalled.push_back(id);
                    new_one = true;
                }
            }
            if (!new_one) break;
        }
    } catch (...) {
        ::kill(-leader, SIGKILL);
    }
}

void reap_adopted_orphans() noexcept {
    if (!adopting.load() || first_exited_child() == 0) return;
    try {
        std::unique_lock exclusive(starting);
        const pid_t own_group = ::getpgrp();
        for (pid_t first; (first = first_exited_child()) != 0;) {
            if (!is_exited_orphan(first, own_group)) {
                // A child that is not ours to reap stands first: look for the
                // others among all processes.
                const pid_t self = ::getpid();
                for (const ProcessEntry& entry : all_processes()) {
                    if (entry.parent == self && entry.state == 'Z' && is_exited_orphan(entry.pid, own_group)) {
                        reap(entry.pid);
                    }
                }
                return;
            }
            reap(first);
        }
    } catch (...) {
        // Reaped at the next chance.
    }
}

OwnChildStart::OwnChildStart() noexcept { starting.lock_shared(); }

OwnChildStart::~OwnChildStart() { starting.unlock_shared(); }

void OwnChildStart::started(std::intptr_t child) noexcept {
    try {
        std::lock_guard lock(own_children_lock);
        own_children.push_back(static_cast<pid_t>(child));
    } catch (...) {
    }
}

void own_child_reaped(std::intptr_t child) noexcept {
    std::lock_guard lock(own_children_lock);
    auto found = std::find(own_children.begin(), own_children.end(), static_cast<pid_t>(child));
    if (found != own_children.end()) own_children.erase(found);
}

}  // namespace golden::platform
