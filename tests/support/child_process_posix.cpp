// Starting children with posix_spawn, each in a process group of its own, and
// reading both of their output pipes on the calling thread with poll until
// the outputs end, the time limit passes or the run is cancelled. posix_spawn
// costs the same however much memory the suite holds, where fork grows with
// it. Every pipe is close-on-exec, so a child started at the same time from
// another thread never holds our pipe ends.
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <new>
#include <thread>
#include <utility>

#include "runner/platform/launched_processes.hpp"

extern char** environ;

namespace golden::suite {

namespace {

using Clock = std::chrono::steady_clock;

// A file descriptor, closed when released.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { close(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Moves a descriptor that sits on 0, 1 or 2 (the suite was started with one
// of those closed) above them, so that the child's dup2 onto its standard
// streams never overwrites another of its sources.
IoResult<OwnedFd> above_standard_streams(OwnedFd fd) {
    if (fd.get() > STDERR_FILENO) return fd;
    int lifted = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (lifted < 0) return Err{IoError::from_errno(errno)};
    return OwnedFd(lifted);
}

struct Pipe {
    OwnedFd read_end;
    OwnedFd write_end;
};

IoResult<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Err{IoError::from_errno(errno)};
    auto read_end = above_standard_streams(OwnedFd(fds[0]));
    auto write_end = above_standard_streams(OwnedFd(fds[1]));
    if (!read_end) return Err{read_end.error()};
    if (!write_end) return Err{write_end.error()};
    return Pipe{std::move(read_end).value(), std::move(write_end).value()};
}

// Null-terminated arrays of C strings over owned storage.
struct CStringArray {
    std::vector<std::string> storage;
    std::vector<char*> pointers;

    void seal() {
        pointers.clear();
        for (std::string& text : storage) pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
};

// The paths tried in order, as a search of the executable path does: the
// program itself when it names a path, else each PATH entry joined with it.
std::vector<std::string> candidate_paths(const std::string& program) {
    std::vector<std::string> candidates;
    if (program.empty() || program.find('/') != std::string::npos) {
        candidates.push_back(program);
        return candidates;
    }
    const char* search = std::getenv("PATH");
    std::string_view dirs = search != nullptr ? search : "/bin:/usr/bin";
    while (true) {
        auto colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        // An empty entry means the current directory.
        candidates.push_back(dir.empty() ? program : std::string(dir) + "/" + program);
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return candidates;
}

std::string_view entry_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

CStringArray child_environment(const std::vector<EnvironmentEntry>& overrides) {
    CStringArray envp;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) envp.storage.emplace_back(*entry);
    for (const EnvironmentEntry& item : overrides) {
        std::string text = item.name + "=" + item.value;
        bool replaced = false;
        for (std::string& existing : envp.storage) {
            if (entry_name(existing) == item.name) {
                existing = text;
                replaced = true;
            }
        }
        if (!replaced) envp.storage.push_back(std::move(text));
    }
    envp.seal();
    return envp;
}

// Spawn attributes: no blocked signals and the default SIGPIPE in the child
// (the suite ignores SIGPIPE and its threads may block signals), and a new
// process group led by the child, so that it can be ended with all it starts.
class SpawnAttributes {
public:
    SpawnAttributes() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setpgroup(&attributes_, 0);
        ::posix_spawnattr_setflags(&attributes_,
                                   POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// The child's standard streams onto the pipe ends; every other descriptor of
// ours is close-on-exec.
class StandardStreamActions {
public:
    StandardStreamActions(int input, int output, int errors) {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions_, errors, STDERR_FILENO);
    }
    ~StandardStreamActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    StandardStreamActions(const StandardStreamActions&) = delete;
    StandardStreamActions& operator=(const StandardStreamActions&) = delete;

    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Starts the first candidate that can be executed. Like a search of the
// executable path: a missing entry moves on to the next, a permission refusal
// is remembered, any other error ends the search. Candidates that do not
// exist are skipped without a spawn attempt.
IoResult<pid_t> spawn_first_candidate(const Command& command, const StandardStreamActions& actions) {
    SpawnAttributes attributes;
    CStringArray argv;
    argv.storage.push_back(command.program);
    argv.storage.insert(argv.storage.end(), command.args.begin(), command.args.end());
    argv.seal();
    CStringArray envp = child_environment(command.env);

    int error = ENOENT;
    bool refused = false;
    for (const std::string& candidate : candidate_paths(command.program)) {
        struct stat info {};
        if (::stat(candidate.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) continue;
        pid_t pid = 0;
        error = ::posix_spawn(&pid, candidate.c_str(), actions.get(), attributes.get(), argv.pointers.data(),
                              envp.pointers.data());
        if (error == 0) return pid;
        if (error == EACCES) refused = true;
        else if (error != ENOENT && error != ENOTDIR) break;
    }
    if (refused && (error == ENOENT || error == ENOTDIR)) error = EACCES;
    return Err{IoError::from_errno(error)};
}

// A descriptor that turns readable when the child has exited, without reaping
// it; none on kernels that lack it, and then the exit is polled for.
OwnedFd exit_watch(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        auto lifted = above_standard_streams(OwnedFd(static_cast<int>(fd)));
        if (lifted) return std::move(lifted).value();
    }
#endif
    (void)pid;
    return OwnedFd();
}

bool has_exited(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped: its process group stays reserved
    // until it has been ended.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

IoResult<int> reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Err{IoError::from_errno(errno)};
    }
    return status;
}

// One output stream of the child, read straight into its growing buffer.
struct StreamReader {
    OwnedFd fd;
    Bytes bytes;
    std::size_t filled = 0;
    bool failed = false;  // a read error: the stream comes back empty

    bool open() const { return fd.is_open(); }

    // One read of what is there. Throws std::bad_alloc when the buffer cannot grow.
    void read_some() {
        static constexpr std::size_t kFirstCapacity = 64 * 1024;
        if (filled == bytes.size()) bytes.resize(std::max(kFirstCapacity, bytes.size() * 2));
        ssize_t count = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (count > 0) {
            filled += static_cast<std::size_t>(count);
        } else if (count == 0) {
            fd.close();
        } else if (errno != EINTR && errno != EAGAIN) {
            failed = true;
            fd.close();
        }
    }

    Bytes take() && {
        if (failed) return {};
        bytes.resize(filled);
        return std::move(bytes);
    }
};

// How the watch over a running child ended.
// Writes a command's input into the child's standard input from a thread of
// its own and closes it. The pipe does not block, so the writer can be told to
// give up when the child is gone but a process it left holds the pipe open
// without reading. A child that exits unread makes the write fail, which ends
// the writing too; SIGPIPE is blocked on this thread.
class InputWriter {
public:
    InputWriter(OwnedFd fd, std::string_view bytes) {
        ::fcntl(fd.get(), F_SETFL, O_NONBLOCK);
        thread_ = std::thread([this, fd = std::move(fd), bytes]() mutable { write_all(fd, bytes); });
    }
    InputWriter(const InputWriter&) = delete;
    InputWriter& operator=(const InputWriter&) = delete;
    ~InputWriter() {
        stop_ = true;
        thread_.join();
    }

private:
    void write_all(OwnedFd& fd, std::string_view bytes) {
        sigset_t broken_pipe;
        sigemptyset(&broken_pipe);
        sigaddset(&broken_pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
        while (!bytes.empty() && !stop_) {
            ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
            if (written > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(written));
            } else if (written < 0 && errno == EAGAIN) {
                pollfd ready{fd.get(), POLLOUT, 0};
                ::poll(&ready, 1, 50);
            } else if (written < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        fd.close();
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

enum class WatchEnd { OutputsEnded, GraceExpired, Cancelled };

// What remains to be known about the child while it is watched.
struct Watch {
    pid_t pid = 0;
    OwnedFd exit_fd;
    bool exited = false;
    std::optional<Clock::time_point> deadline;
    std::optional<Clock::time_point> grace_ends;
    bool timed_out = false;
};

int poll_timeout_ms(const Watch& watch, Clock::time_point now) {
    std::optional<Clock::time_point> next = watch.deadline;
    if (watch.grace_ends && (!next || *watch.grace_ends < *next)) next = watch.grace_ends;
    // Without an exit descriptor the exit is looked for every few milliseconds.
    if (!watch.exited && !watch.exit_fd.is_open()) {
        auto tick = now + std::chrono::milliseconds(20);
        if (!next || tick < *next) next = tick;
    }
    if (!next) return -1;
    if (*next <= now) return 0;
    // Rounded up, so that a wake-up never comes before the instant.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return static_cast<int>(std::min<long long>(wait, 24 * 60 * 60 * 1000));
}

// Reads both outputs until they end, the grace period after the child's exit
// runs out, or the run is cancelled; ends the child's group at the time limit.
WatchEnd watch_child(Watch& watch, StreamReader& out, StreamReader& err) {
    const int cancel_fd = static_cast<int>(platform::cancellation_file());
    while (out.open() || err.open() || !watch.exited) {
        pollfd fds[4];
        StreamReader* readers[2] = {nullptr, nullptr};
        nfds_t count = 0;
        for (StreamReader* reader : {&out, &err}) {
            if (!reader->open()) continue;
            readers[count] = reader;
            fds[count++] = {reader->fd.get(), POLLIN, 0};
        }
        const nfds_t streams = count;
        const bool watching_exit = !watch.exited && watch.exit_fd.is_open();
        if (watching_exit) fds[count++] = {watch.exit_fd.get(), POLLIN, 0};
        if (cancel_fd >= 0) fds[count++] = {cancel_fd, POLLIN, 0};

        int ready = ::poll(fds, count, poll_timeout_ms(watch, Clock::now()));
        if (ready < 0 && errno != EINTR && errno != EAGAIN) return WatchEnd::Cancelled;
        if (platform::run_cancelled()) return WatchEnd::Cancelled;
        if (ready > 0) {
            for (nfds_t i = 0; i < streams; ++i) {
                if (fds[i].revents != 0) readers[i]->read_some();
            }
        }
        if (!watch.exited && (watching_exit ? ready > 0 && fds[streams].revents != 0 : has_exited(watch.pid))) {
            watch.exited = true;
            watch.grace_ends = Clock::now() + kOutputGracePeriod;
        }
        auto now = Clock::now();
        if (watch.deadline && now >= *watch.deadline) {
            // Ended now; its exit and the end of its outputs follow.
            platform::end_process_group(watch.pid);
            watch.timed_out = true;
            watch.deadline.reset();
        }
        if (watch.grace_ends && now >= *watch.grace_ends && (out.open() || err.open())) return WatchEnd::GraceExpired;
    }
    return WatchEnd::OutputsEnded;
}

}  // namespace

IoResult<CommandOutput> run_captured(const Command& command) {
    if (platform::run_cancelled()) {
        return Err{IoError::custom(IoErrorKind::Interrupted, "the run was cancelled before the tool could start")};
    }
    auto input = make_pipe();
    if (!input) return Err{input.error()};
    auto output = make_pipe();
    if (!output) return Err{output.error()};
    auto errors = make_pipe();
    if (!errors) return Err{errors.error()};

    IoResult<pid_t> spawned = Err{IoError::from_errno(ENOMEM)};
    {
        StandardStreamActions actions(input.value().read_end.get(), output.value().write_end.get(),
                                      errors.value().write_end.get());
        spawned = spawn_first_candidate(command, actions);
    }
    if (!spawned) return Err{spawned.error()};
    const pid_t pid = spawned.value();
    const auto started = Clock::now();
    if (!platform::track_process_group(pid)) platform::end_process_group(pid);

    // Our copies of the child's ends must go, or the outputs never end. The
    // child's input ends once the command's input is written; at once when
    // there is none.
    input.value().read_end.close();
    output.value().write_end.close();
    errors.value().write_end.close();
    std::optional<InputWriter> writer;
    if (command.input.empty()) input.value().write_end.close();
    else writer.emplace(std::move(input.value().write_end), command.input);

    StreamReader out;
    StreamReader err;
    out.fd = std::move(output.value().read_end);
    err.fd = std::move(errors.value().read_end);
    for (StreamReader* reader : {&out, &err}) ::fcntl(reader->fd.get(), F_SETFL, O_NONBLOCK);
    Watch watch;
    watch.pid = pid;
    watch.exit_fd = exit_watch(pid);
    if (command.time_limit) watch.deadline = started + *command.time_limit;

    WatchEnd end = WatchEnd::Cancelled;
    std::optional<IoError> failure;
    try {
        end = watch_child(watch, out, err);
    } catch (const std::bad_alloc&) {
        failure = IoError::custom(IoErrorKind::OutOfMemory, "no memory left for the tool's output");
    }
    // Whatever of the group is still there goes with the tool; its leader is
    // not reaped yet, so the group's id cannot have been reused.
    if (end != WatchEnd::OutputsEnded || watch.timed_out || failure) platform::end_process_group(pid);
    platform::untrack_process_group(pid);
    IoResult<int> status = reap(pid);
    writer.reset();

    if (failure) return Err{std::move(*failure)};
    if (end == WatchEnd::Cancelled) {
        return Err{IoError::custom(IoErrorKind::Interrupted, "the run was cancelled while the tool ran; it was ended")};
    }
    if (!status) return Err{status.error()};
    CommandOutput result;
    result.status = status.value();
    result.stdout_bytes = std::move(out).take();
    result.stderr_bytes = std::move(err).take();
    if (watch.timed_out) {
        return Err{IoError::custom(IoErrorKind::TimedOut, timed_out_message(command, bytes_text(result.stdout_bytes),
                                                                              bytes_text(result.stderr_bytes)))};
    }
    return result;
}

std::int32_t exit_code_of(const CommandOutput& output) {
    if (WIFEXITED(output.status)) return static_cast<std::int32_t>(WEXITSTATUS(output.status));
    return -1;
}

}  // namespace golden::suite
