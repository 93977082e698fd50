// The guard on Linux: a child forked by the runner, connected to it by a
// packet socket pair. Each registration is one packet, so packets from many
// threads never mix; the runner's end is closed on exec, so no tool holds it,
// and when the runner is gone (however it ended) the guard reads the end of
// the stream. The guard then ends the groups and removes the directories
// still registered, with nothing but async-signal-safe calls and fixed
// tables (it may be forked from a process with other threads running, whose
// locks it must never take), and exits.
//
// Linux-only: close_range, getdents64, pidfds and /proc.
#include "golden/platform/guard.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>

namespace golden::platform {

namespace {

// A packet: a kind byte, then the payload (a group id in decimal, or a path).
enum Kind : char {
    kGuardGroup = 'G',
    kReleaseGroup = 'g',
    kGuardDirectory = 'D',
    kReleaseDirectory = 'd',
    kGuardMark = 'M',
    kReleaseMark = 'm',
};

constexpr std::size_t kMaxPayload = 4000;
constexpr std::size_t kGroupSlots = 4096;
constexpr std::size_t kTextSlots = 1024;
// The part of a process's environment searched for a mark.
constexpr std::size_t kEnvironmentRead = 256 * 1024;
// Looked up again at most this often, for processes that fork meanwhile.
constexpr int kMarkLookups = 16;
// A process in the middle of its exec shows an empty environment for a
// moment. The pauses before the last looks, in nanoseconds, let such an exec
// finish, on a loaded machine too.
constexpr long kExecPauses[] = {10'000'000, 50'000'000, 250'000'000};
// Deeper trees are removed as far as this many levels; a guard's cleanup is
// a last resort, not a second remover.
constexpr int kMaxDepth = 200;

std::atomic<int> runner_end{-1};

// --- the guard's side: fixed tables, async-signal-safe calls only ---

// Texts registered with the guard (sandbox directories, owner marks).
struct TextTable {
    char texts[kTextSlots][kMaxPayload + 1];
    bool used[kTextSlots];
};

struct GuardTables {
    pid_t groups[kGroupSlots];
    TextTable directories;
    TextTable marks;
};

bool same_text(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// A full table drops the text: the guard is a last resort, and the runner
// never waits for it.
void add_text(TextTable& table, const char* text) {
    for (std::size_t i = 0; i < kTextSlots; ++i) {
        if (!table.used[i]) {
            std::strcpy(table.texts[i], text);
            table.used[i] = true;
            return;
        }
    }
}

void release_text(TextTable& table, const char* text) {
    for (std::size_t i = 0; i < kTextSlots; ++i) {
        if (table.used[i] && same_text(table.texts[i], text)) {
            table.used[i] = false;
            return;
        }
    }
}

pid_t parse_group(const char* text) {
    pid_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return *text == '\0' ? value : 0;
}

void take_packet(GuardTables& tables, char kind, const char* payload) {
    switch (kind) {
        case kGuardGroup: {
            pid_t group = parse_group(payload);
            if (group <= 0) return;
            for (pid_t& slot : tables.groups) {
                if (slot == 0) {
                    slot = group;
                    return;
                }
            }
            return;
        }
        case kReleaseGroup: {
            pid_t group = parse_group(payload);
            for (pid_t& slot : tables.groups) {
                if (slot == group) {
                    slot = 0;
                    return;
                }
            }
            return;
        }
        case kGuardDirectory: add_text(tables.directories, payload); return;
        case kReleaseDirectory: release_text(tables.directories, payload); return;
        case kGuardMark: add_text(tables.marks, payload); return;
        case kReleaseMark: release_text(tables.marks, payload); return;
        default:
            return;
    }
}

struct LinuxDirent {
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    char name[];
};

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Empties the directory open as `dir` (closing it), depth-first, giving
// locked directories their owner's permissions back on the way.
void empty_directory(int dir, int depth) {
    alignas(8) char buffer[4096];
    for (;;) {
        long count = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (count <= 0) break;
        bool removed_any = false;
        for (long at = 0; at < count;) {
            const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
            at += entry->length;
            if (is_dot_or_dot_dot(entry->name)) continue;
            if (::unlinkat(dir, entry->name, 0) == 0) {
                removed_any = true;
                continue;
            }
            if (errno != EISDIR && errno != EPERM) continue;
            if (depth >= kMaxDepth) continue;
            (void)::fchmodat(dir, entry->name, S_IRWXU, 0);
            int inner = ::openat(dir, entry->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) continue;
            empty_directory(inner, depth + 1);
            if (::unlinkat(dir, entry->name, AT_REMOVEDIR) == 0) removed_any = true;
        }
        // Entries went while the listing was read: start it again.
        if (removed_any) (void)::lseek(dir, 0, SEEK_SET);
    }
    ::close(dir);
}

// Whether the environment `entries` (NUL-separated, `size` bytes) holds one
// of the registered marks as a whole entry.
bool holds_a_mark(const GuardTables& tables, const char* entries, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        const char* entry = entries + at;
        const std::size_t length = ::strnlen(entry, size - at);
        for (std::size_t i = 0; i < kTextSlots; ++i) {
            if (tables.marks.used[i] && std::strlen(tables.marks.texts[i]) == length &&
                std::memcmp(tables.marks.texts[i], entry, length) == 0) {
                return true;
            }
        }
        at += length + 1;
    }
    return false;
}

// Whether the environment of process `pid` (its /proc directory's name)
// holds a registered mark.
bool carries_a_mark(const GuardTables& tables, const char* pid) {
    static char environment[kEnvironmentRead];
    char path[64] = "/proc/";
    std::strcat(path, pid);
    std::strcat(path, "/environ");
    int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    std::size_t size = 0;
    for (ssize_t got;
         size < sizeof environment && (got = ::read(file, environment + size, sizeof environment - size)) > 0;) {
        size += static_cast<std::size_t>(got);
    }
    ::close(file);
    return size > 0 && holds_a_mark(tables, environment, size);
}

// SIGKILL for a process found carrying a mark, only if the id still names a
// process that carries one: through a pidfd, the environment is read again
// once the id is pinned, so a process that ended meanwhile and whose id was
// reused is left alone.
bool kill_marked(const GuardTables& tables, pid_t pid, const char* name) {
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
    if (pidfd >= 0) {
        const bool still = carries_a_mark(tables, name);
        if (still) (void)::syscall(SYS_pidfd_send_signal, static_cast<int>(pidfd), SIGKILL, nullptr, 0);
        ::close(static_cast<int>(pidfd));
        return still;
    }
    if (errno != ENOSYS) return false;
#endif
    return ::kill(pid, SIGKILL) == 0;
}

// Ends every process whose environment carries a registered mark: what a
// tool started outside its process group, which the runner adopted while it
// lived and which went to another parent with it, and a tool whose start
// was under way. Answers how many it found.
int end_marked_processes(const GuardTables& tables) {
    alignas(8) char buffer[4096];
    int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return 0;
    int found = 0;
    const pid_t self = ::getpid();
    for (;;) {
        long count = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (count <= 0) break;
        for (long at = 0; at < count;) {
            const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
            at += entry->length;
            const pid_t pid = parse_group(entry->name);
            if (pid <= 0 || pid == self) continue;
            if (carries_a_mark(tables, entry->name) && kill_marked(tables, pid, entry->name)) ++found;
        }
    }
    ::close(proc);
    return found;
}

bool any_registered(const TextTable& table) {
    for (bool used : table.used) {
        if (used) return true;
    }
    return false;
}

// Ends the processes that carry a registered mark. A process killed a moment
// ago may still be found once, one forked meanwhile is found the next time,
// so it looks again while it finds some. A tool whose exec was under way when
// the runner ended (the runner's end of the connection closes only as that
// exec does) carries its mark only once the exec is through, so a look that
// finds none is followed by a few more after growing pauses. With no mark
// registered no process is looked at.
void end_marked_tools(const GuardTables& tables) {
    if (!any_registered(tables.marks)) return;
    std::size_t pauses = 0;
    for (int lookup = 0; lookup < kMarkLookups; ++lookup) {
        if (end_marked_processes(tables) > 0) continue;
        if (pauses == std::size(kExecPauses)) return;
        timespec pause{0, kExecPauses[pauses++]};
        while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
}

constexpr char kLockSuffix[] = ".sandbox-lock";

// Removes the registered directory `path` with everything in it; its lock
// file beside it is left for remove_lock_file.
void remove_directory(const char* path) {
    struct stat status {};
    if (::lstat(path, &status) != 0 || !S_ISDIR(status.st_mode)) return;
    (void)::chmod(path, S_IRWXU);
    int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    empty_directory(dir, 0);
    (void)::rmdir(path);
}

// Removes the lock file of the registered directory `directory` once that
// directory is gone: one left behind (too deep, or made while the directories
// went) keeps its lock file, unlocked now, so that a later run removes it.
void remove_lock_file(const char* directory) {
    const std::size_t length = std::strlen(directory);
    const std::size_t suffix = sizeof kLockSuffix - 1;
    char path[kMaxPayload + sizeof kLockSuffix];
    if (length + suffix >= sizeof path) return;
    std::memcpy(path, directory, length);
    std::memcpy(path + length, kLockSuffix, sizeof kLockSuffix);
    struct stat status {};
    if (::lstat(path, &status) != 0 || !S_ISREG(status.st_mode)) return;
    if (::lstat(directory, &status) == 0 || errno != ENOENT) return;
    (void)::unlink(path);
}

[[noreturn]] void guard_main(int connection) {
    // Signals meant for the runner's process group (Ctrl-C, a hangup) leave
    // the guard alone: it ends when the runner has.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::sigaction(signal, &ignore, nullptr);
    // No descriptor of the runner's but the connection: a reader of the
    // runner's output must see its end when the runner ends.
    if (connection > 0) ::close_range(0, static_cast<unsigned>(connection) - 1, 0);
    ::close_range(static_cast<unsigned>(connection) + 1, ~0u, 0);

    static GuardTables tables;
    char packet[kMaxPayload + 2];
    for (;;) {
        ssize_t size = ::recv(connection, packet, sizeof packet - 1, 0);
        if (size < 0 && errno == EINTR) continue;
        if (size <= 0) break;
        packet[size] = '\0';
        take_packet(tables, packet[0], packet + 1);
    }
    for (pid_t group : tables.groups) {
        if (group <= 0) continue;
        ::kill(-group, SIGKILL);
        ::kill(group, SIGKILL);
    }
    end_marked_tools(tables);
    // The directories first, their lock files last.
    for (std::size_t i = 0; i < kTextSlots; ++i) {
        if (tables.directories.used[i]) remove_directory(tables.directories.texts[i]);
    }
    for (std::size_t i = 0; i < kTextSlots; ++i) {
        if (tables.directories.used[i]) remove_lock_file(tables.directories.texts[i]);
    }
    ::_exit(0);
}

// --- the runner's side ---

void send_packet(Kind kind, std::string_view payload) noexcept {
    int connection = runner_end.load();
    if (connection < 0 || payload.size() > kMaxPayload || payload.find('\0') != std::string_view::npos) return;
    char packet[kMaxPayload + 1];
    packet[0] = kind;
    std::memcpy(packet + 1, payload.data(), payload.size());
    while (::send(connection, packet, payload.size() + 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// The decimal digits of a group id, without allocating.
std::string_view group_text(std::intptr_t group, char (&digits)[24]) {
    char* end = digits + sizeof digits;
    char* at = end;
    auto value = static_cast<unsigned long long>(group);
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string_view(at, static_cast<std::size_t>(end - at));
}

void fork_guard() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    pid_t guard = ::fork();
    if (guard == 0) guard_main(ends[1]);
    ::close(ends[1]);
    if (guard < 0) {
        ::close(ends[0]);
        return;
    }
    // The guard is never waited for: it outlives the runner by design, and
    // once the runner is gone its parent is whoever adopts it.
    runner_end.store(ends[0]);
}

}  // namespace

void start_guard() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, fork_guard);
    } catch (...) {
        // No guard: the run goes on as it would without one.
    }
}

void guard_process_group(std::intptr_t group) noexcept {
    char digits[24];
    if (group > 0) send_packet(kGuardGroup, group_text(group, digits));
}

void release_process_group(std::intptr_t group) noexcept {
    char digits[24];
    if (group > 0) send_packet(kReleaseGroup, group_text(group, digits));
}

void guard_directory(std::string_view path) noexcept { send_packet(kGuardDirectory, path); }

void guard_mark(std::string_view mark) noexcept {
    if (!mark.empty()) send_packet(kGuardMark, mark);
}

void release_mark(std::string_view mark) noexcept {
    if (!mark.empty()) send_packet(kReleaseMark, mark);
}

void release_directory(std::string_view path) noexcept { send_packet(kReleaseDirectory, path); }

}  // namespace golden::platform
