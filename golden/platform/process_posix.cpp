// Starting children with posix_spawn, each in a process group of its own, and
// reading both of their output pipes on the calling thread with poll. posix_spawn
// costs the same however much memory the suite holds, where fork grows with
// it. Every pipe is close-on-exec, so a child started at the same time from
// another thread never holds our pipe ends.
#include "golden/platform/process.hpp"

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
#include <span>
#include <thread>
#include <utility>

#include "golden/platform/guard.hpp"
#include "golden/platform/launched_processes.hpp"
#include "golden/platform/process_descendants.hpp"
#include "runner/platform/system_errors.hpp"

extern char** environ;

namespace golden::platform {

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
// program itself when it names a path, else each search directory joined with it.
// A relative candidate is taken from the child's working directory, where
// the child starts.
std::vector<std::string> candidate_paths(const std::string& program, const std::string& working_directory) {
    auto from_start = [&](std::string path) {
        return working_directory.empty() || path.starts_with('/') ? path : working_directory + "/" + path;
    };
    std::optional<ProgramSearch> search = program_search(program);
    if (!search) return {from_start(program)};
    std::vector<std::string> candidates;
    // An empty entry means the current directory.
    for (const std::string& dir : search->directories) {
        candidates.push_back(from_start(dir.empty() ? program : dir + "/" + program));
    }
    return candidates;
}

std::string_view entry_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The runner's environment with `overrides` applied in order, and the owner
// mark last: every other entry of the mark's name, inherited or overriding,
// is left out, so the tool carries this mark or none.
CStringArray child_environment(const std::vector<EnvironmentEntry>& overrides, const std::string& owner_mark) {
    CStringArray envp;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (entry_name(*entry) != kOwnerMarkName) envp.storage.emplace_back(*entry);
    }
    for (const EnvironmentEntry& item : overrides) {
        if (item.name == kOwnerMarkName) continue;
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
    if (!owner_mark.empty()) envp.storage.push_back(owner_mark);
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
    StandardStreamActions(int input, int output, int errors, const std::string& working_directory) {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions_, errors, STDERR_FILENO);
        if (!working_directory.empty()) ::posix_spawn_file_actions_addchdir_np(&actions_, working_directory.c_str());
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
IoResult<pid_t> spawn_first_candidate(const ProcessCommand& command, const std::string& owner_mark,
                                      const StandardStreamActions& actions) {
    SpawnAttributes attributes;
    CStringArray argv;
    argv.storage.push_back(command.program);
    argv.storage.insert(argv.storage.end(), command.args.begin(), command.args.end());
    argv.seal();
    CStringArray envp = child_environment(command.env, owner_mark);

    int error = ENOENT;
    bool refused = false;
    for (const std::string& candidate : candidate_paths(command.program, command.working_directory)) {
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

bool exited_unreaped(pid_t pid) {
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

// One output stream of the child, read straight into the room of its buffer.
struct StreamReader {
    OwnedFd fd;
    ByteBuffer bytes;
    bool failed = false;  // a read error: the stream comes back empty

    bool open() const { return fd.is_open(); }

    // One read of what is there. Throws std::bad_alloc when the buffer cannot grow.
    void read_some() {
        // A pipe holds 64 KiB by default, so one read takes in all it has.
        static constexpr std::size_t kReadRoom = 64 * 1024;
        std::span<std::uint8_t> room = bytes.room(kReadRoom);
        ssize_t count = ::read(fd.get(), room.data(), room.size());
        if (count > 0) {
            bytes.commit(static_cast<std::size_t>(count));
        } else if (count == 0) {
            fd.close();
        } else if (errno != EINTR && errno != EAGAIN) {
            failed = true;
            fd.close();
        }
    }

    ByteBuffer take() && {
        if (failed) return {};
        return std::move(bytes);
    }
};

// Writes a command's input into the child's standard input from a thread of
// its own and closes it. The pipe does not block, so the writer can be told to
// give up when the child is gone but a process it left holds the pipe open
// without reading. A child that exits unread makes the write fail, which ends
// the writing too; SIGPIPE is blocked on this thread.
class InputWriter {
public:
    InputWriter(OwnedFd fd, std::string bytes) {
        ::fcntl(fd.get(), F_SETFL, O_NONBLOCK);
        thread_ = std::thread(
            [this, fd = std::move(fd), bytes = std::move(bytes)]() mutable { write_all(fd, bytes); });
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

}  // namespace

struct ChildProcess::State {
    pid_t pid = 0;
    std::string owner_mark;
    OwnedFd exit_fd;
    bool exited = false;
    StreamReader out;
    StreamReader err;
    // Writes the command's input while the child runs; joined before the
    // state goes.
    std::optional<InputWriter> writer;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

// A child dropped before it was waited for is ended and reaped with its group.
ChildProcess::~ChildProcess() {
    if (!state_ || state_->pid == 0) return;
    end_process_tree(*this);
    release_mark(state_->owner_mark);
    untrack_process_group(state_->pid);
    (void)reap(state_->pid);
    own_child_reaped(state_->pid);
}

IoResult<ChildProcess> start_process(const ProcessCommand& command) {
    auto input = make_pipe();
    if (!input) return Err{input.error()};
    auto output = make_pipe();
    if (!output) return Err{output.error()};
    auto errors = make_pipe();
    if (!errors) return Err{errors.error()};

    auto state = std::make_unique<ChildProcess::State>();
    state->owner_mark = new_owner_mark();
    // The guard learns the mark before the tool can exist: should the runner
    // die while the tool is being started, the guard still finds it by its
    // mark, as it finds what leaves the tool's group. The guard acts once no
    // process holds the runner's end of its connection, and a child being
    // spawned holds a copy of it until its exec, after which its environment
    // carries the mark.
    guard_mark(state->owner_mark);
    IoResult<pid_t> spawned = Err{IoError::from_errno(ENOMEM)};
    {
        StandardStreamActions actions(input.value().read_end.get(), output.value().write_end.get(),
                                      errors.value().write_end.get(), command.working_directory);
        OwnChildStart starting;
        spawned = spawn_first_candidate(command, state->owner_mark, actions);
        if (spawned) starting.started(spawned.value());
    }
    if (!spawned) {
        release_mark(state->owner_mark);
        return Err{spawned.error()};
    }
    state->pid = spawned.value();
    if (!track_process_group(state->pid)) end_process_group(state->pid);

    // Our copies of the child's ends must go, or the outputs never end. The
    // child's input ends once the command's input is written; at once when
    // there is none.
    input.value().read_end.close();
    output.value().write_end.close();
    errors.value().write_end.close();
    if (command.input.empty()) input.value().write_end.close();

    state->out.fd = std::move(output.value().read_end);
    state->err.fd = std::move(errors.value().read_end);
    for (StreamReader* reader : {&state->out, &state->err}) ::fcntl(reader->fd.get(), F_SETFL, O_NONBLOCK);
    state->exit_fd = exit_watch(state->pid);
    if (!command.input.empty()) state->writer.emplace(std::move(input.value().write_end), command.input);
    return ChildProcess(std::move(state));
}

bool has_exited(const ChildProcess& child) { return child.state().exited; }

bool outputs_open(const ChildProcess& child) { return child.state().out.open() || child.state().err.open(); }

namespace {

int poll_timeout_ms(const ChildProcess::State& child, std::optional<Clock::time_point> until, Clock::time_point now) {
    std::optional<Clock::time_point> next = until;
    // Without an exit descriptor the exit is looked for every few milliseconds.
    if (!child.exited && !child.exit_fd.is_open()) {
        auto tick = now + std::chrono::milliseconds(20);
        if (!next || tick < *next) next = tick;
    }
    if (!next) return -1;
    if (*next <= now) return 0;
    // Rounded up, so that a wake-up never comes before the instant.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return static_cast<int>(std::min<long long>(wait, 24 * 60 * 60 * 1000));
}

}  // namespace

WaitOutcome wait_or_read_until(ChildProcess& process, std::optional<Clock::time_point> until) {
    ChildProcess::State& child = process.state();
    const int cancel_fd = static_cast<int>(cancellation_file());
    pollfd fds[4];
    StreamReader* readers[2] = {nullptr, nullptr};
    nfds_t count = 0;
    for (StreamReader* reader : {&child.out, &child.err}) {
        if (!reader->open()) continue;
        readers[count] = reader;
        fds[count++] = {reader->fd.get(), POLLIN, 0};
    }
    const nfds_t streams = count;
    const bool watching_exit = !child.exited && child.exit_fd.is_open();
    if (watching_exit) fds[count++] = {child.exit_fd.get(), POLLIN, 0};
    if (cancel_fd >= 0) fds[count++] = {cancel_fd, POLLIN, 0};

    int ready = ::poll(fds, count, poll_timeout_ms(child, until, Clock::now()));
    if (ready < 0 && errno != EINTR && errno != EAGAIN) return WaitOutcome::Cancelled;
    if (run_cancelled()) return WaitOutcome::Cancelled;
    if (ready > 0) {
        for (nfds_t i = 0; i < streams; ++i) {
            if (fds[i].revents != 0) readers[i]->read_some();
        }
    }
    if (!child.exited && (watching_exit ? ready > 0 && fds[streams].revents != 0 : exited_unreaped(child.pid))) {
        child.exited = true;
    }
    return WaitOutcome::Progress;
}

// The child's leader is not reaped before wait_for_exit, so the group's id
// cannot have been reused.
void end_process_tree(ChildProcess& child) {
    end_descendants(child.state().pid, child.state().owner_mark);
    // The tool itself too, should it have moved to a group of its own.
    end_process_group(child.state().pid);
}

IoResult<ExitStatus> wait_for_exit(ChildProcess& process) {
    ChildProcess::State& child = process.state();
    release_mark(child.owner_mark);
    untrack_process_group(child.pid);
    IoResult<int> status = reap(child.pid);
    own_child_reaped(child.pid);
    reap_adopted_orphans();
    child.pid = 0;
    child.writer.reset();
    if (!status) return Err{status.error()};
    ExitStatus ended;
    if (WIFEXITED(status.value())) ended.code = static_cast<std::int32_t>(WEXITSTATUS(status.value()));
    else if (WIFSIGNALED(status.value())) ended.signal = WTERMSIG(status.value());
    return ended;
}

namespace {

struct SignalName {
    int number;
    const char* name;
};

constexpr SignalName kSignalNames[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"},
    {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"},
    {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"}, {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
    {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
};

}  // namespace

std::optional<std::string> signal_name(int signal) {
    for (const SignalName& known : kSignalNames) {
        if (known.number == signal) return std::string(known.name);
    }
    return std::nullopt;
}

ByteBuffer take_stdout(ChildProcess& child) { return std::move(child.state().out).take(); }
ByteBuffer take_stderr(ChildProcess& child) { return std::move(child.state().err).take(); }

std::optional<ProgramSearch> program_search(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) return std::nullopt;
    const char* configured = std::getenv("PATH");
    ProgramSearch search{configured != nullptr ? "PATH" : "the default path, as PATH is unset", {}, {}};
    std::string_view dirs = configured != nullptr ? configured : "/bin:/usr/bin";
    while (true) {
        auto colon = dirs.find(':');
        search.directories.emplace_back(dirs.substr(0, colon));
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return search;
}

NativeShell native_shell() { return NativeShell::Posix; }

}  // namespace golden::platform
