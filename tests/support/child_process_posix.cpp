// Starting children with fork and exec. Everything the child needs (paths to
// try, argument and environment arrays) is built before fork, so the child
// only makes async-signal-safe calls; every pipe is close-on-exec, so a child
// started at the same time from another thread never holds our pipe ends.
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace golden::suite {

namespace {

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
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    OwnedFd read_end;
    OwnedFd write_end;
};

IoResult<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Err{IoError::from_errno(errno)};
    return Pipe{OwnedFd(fds[0]), OwnedFd(fds[1])};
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

// What the child executes, prepared before fork.
struct LaunchPlan {
    CStringArray candidates;  // paths tried in order, as an execvp-style search would
    CStringArray argv;
    CStringArray envp;

    // Points the C arrays at the strings; done last, once nothing moves.
    void seal() {
        candidates.seal();
        argv.seal();
        envp.seal();
    }
};

CStringArray candidate_paths(const std::string& program) {
    CStringArray candidates;
    if (program.empty() || program.find('/') != std::string::npos) {
        candidates.storage.push_back(program);
    } else {
        const char* search = std::getenv("PATH");
        std::string_view dirs = search != nullptr ? search : "/bin:/usr/bin";
        while (true) {
            auto colon = dirs.find(':');
            std::string_view dir = dirs.substr(0, colon);
            // An empty entry means the current directory.
            candidates.storage.push_back(dir.empty() ? program : std::string(dir) + "/" + program);
            if (colon == std::string_view::npos) break;
            dirs.remove_prefix(colon + 1);
        }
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
    return envp;
}

LaunchPlan launch_plan(const Command& command) {
    LaunchPlan plan;
    plan.candidates = candidate_paths(command.program);
    plan.argv.storage.push_back(command.program);
    plan.argv.storage.insert(plan.argv.storage.end(), command.args.begin(), command.args.end());
    plan.envp = child_environment(command.env);
    return plan;
}

// The child side from here on. Only async-signal-safe calls: the parent may
// have other threads, whose locks were copied in whatever state they were in.

// Tells the parent why the child could not reach its program, and ends it.
[[noreturn]] void give_up(int status_fd, int error) {
    while (::write(status_fd, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

[[noreturn]] void exec_child(int stdin_fd, int stdout_fd, int stderr_fd, int status_fd, const LaunchPlan& plan) {

    // Lift any of our descriptors that sits on 0, 1 or 2 (when the suite was
    // started with one of those closed) out of the way of the dup2 calls below.
    if (status_fd < 3) {
        int lifted = ::fcntl(status_fd, F_DUPFD_CLOEXEC, 3);
        if (lifted < 0) ::_exit(127);
        status_fd = lifted;
    }
    int sources[3] = {stdin_fd, stdout_fd, stderr_fd};
    for (int& fd : sources) {
        if (fd < 3) {
            fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            if (fd < 0) give_up(status_fd, errno);
        }
    }
    for (int target = 0; target < 3; ++target) {
        if (::dup2(sources[target], target) < 0) give_up(status_fd, errno);
    }

    // The child starts with no blocked signals and the default SIGPIPE, whatever
    // the suite's thread had.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigemptyset(&default_action.sa_mask);
    ::sigaction(SIGPIPE, &default_action, nullptr);

    // Like a search of the executable path: a missing entry moves on to the
    // next, a permission refusal is remembered, any other error ends the search.
    int error = ENOENT;
    bool refused = false;
    for (char* const* candidate = plan.candidates.pointers.data(); *candidate != nullptr; ++candidate) {
        ::execve(*candidate, plan.argv.pointers.data(), plan.envp.pointers.data());
        error = errno;
        if (error == EACCES) refused = true;
        else if (error != ENOENT && error != ENOTDIR) break;
    }
    if (refused && (error == ENOENT || error == ENOTDIR)) error = EACCES;
    give_up(status_fd, error);
}

// 0 when the child reached its program; the errno that stopped it otherwise.
int read_start_error(const OwnedFd& status_read) {
    int error = 0;
    std::size_t received = 0;
    auto* bytes = reinterpret_cast<char*>(&error);
    while (received < sizeof error) {
        ssize_t count = ::read(status_read.get(), bytes + received, sizeof error - received);
        if (count < 0 && errno == EINTR) continue;
        // End of file before a whole number: the exec closed the pipe.
        if (count <= 0) return received == sizeof error ? error : 0;
        received += static_cast<std::size_t>(count);
    }
    return error;
}

IoResult<int> wait_for_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Err{IoError::from_errno(errno)};
    }
    return status;
}

// A reader thread that ended abnormally, not a failed read.
struct ReaderFailure {
    std::string reason;
};

std::string describe(const ReaderFailure& failure) { return "reader thread failed: " + failure.reason; }

// One output stream of the child: the bytes read, or why the reader itself
// failed. A read error leaves the bytes empty.
struct StreamCapture {
    Result<Bytes, ReaderFailure> outcome = Bytes{};
};

// Reads and discards the rest of `fd`, so that a child never blocks on a full
// pipe after its reader gave up.
void drain(int fd) {
    char chunk[4096];
    while (true) {
        ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count == 0 || (count < 0 && errno != EINTR)) return;
    }
}

void read_to_end(int fd, StreamCapture& capture) {
    try {
        Bytes bytes;
        std::uint8_t chunk[65536];
        while (true) {
            ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count < 0) {
                if (errno == EINTR) continue;
                bytes.clear();
                break;
            }
            if (count == 0) break;
            bytes.insert(bytes.end(), chunk, chunk + count);
        }
        capture.outcome = std::move(bytes);
    } catch (const std::exception& error) {
        capture.outcome = Err{ReaderFailure{error.what()}};
        drain(fd);
    } catch (...) {
        capture.outcome = Err{ReaderFailure{"unknown exception"}};
        drain(fd);
    }
}

// Starts a reader for `fd`. When no thread can be started, `fd` is closed so
// that the child meets a broken pipe instead of waiting for a reader.
IoStatus start_reader(OwnedFd& fd, StreamCapture& capture, std::optional<std::thread>& reader) {
    try {
        reader.emplace(read_to_end, fd.get(), std::ref(capture));
        return {};
    } catch (const std::system_error& error) {
        fd.close();
        return IoError::from_errno(error.code().value());
    } catch (...) {
        fd.close();
        return IoError::custom(IoErrorKind::OutOfMemory, "no memory to start a reader thread");
    }
}

}  // namespace

IoResult<CommandOutput> run_captured(const Command& command) {
    LaunchPlan plan = launch_plan(command);
    plan.seal();

    auto input = make_pipe();
    if (!input) return Err{input.error()};
    auto output = make_pipe();
    if (!output) return Err{output.error()};
    auto errors = make_pipe();
    if (!errors) return Err{errors.error()};
    auto start_status = make_pipe();
    if (!start_status) return Err{start_status.error()};

    pid_t pid = ::fork();
    if (pid < 0) return Err{IoError::from_errno(errno)};
    if (pid == 0) {
        exec_child(input.value().read_end.get(), output.value().write_end.get(), errors.value().write_end.get(),
                   start_status.value().write_end.get(), plan);
    }

    // Our copies of the child's ends must go, or our readers never see the end.
    input.value().read_end.close();
    output.value().write_end.close();
    errors.value().write_end.close();
    start_status.value().write_end.close();

    if (int start_error = read_start_error(start_status.value().read_end); start_error != 0) {
        (void)wait_for_child(pid);
        return Err{IoError::from_errno(start_error)};
    }

    StreamCapture stdout_capture;
    StreamCapture stderr_capture;
    std::optional<std::thread> stdout_reader;
    std::optional<std::thread> stderr_reader;
    IoStatus reader_error = start_reader(output.value().read_end, stdout_capture, stdout_reader);
    if (reader_error.ok())
        reader_error = start_reader(errors.value().read_end, stderr_capture, stderr_reader);
    else errors.value().read_end.close();

    // Nothing is written to the child's input: end of input as soon as we wait.
    input.value().write_end.close();
    IoResult<int> status = wait_for_child(pid);

    if (stdout_reader) stdout_reader->join();
    if (stderr_reader) stderr_reader->join();
    if (reader_error.failed()) return Err{std::move(reader_error).error()};
    if (!status) return Err{status.error()};
    for (const StreamCapture* capture : {&stdout_capture, &stderr_capture}) {
        if (!capture->outcome.ok()) {
            return Err{IoError::custom(IoErrorKind::Other, describe(capture->outcome.error()))};
        }
    }

    CommandOutput result;
    result.status = status.value();
    result.stdout_bytes = std::move(stdout_capture.outcome).value();
    result.stderr_bytes = std::move(stderr_capture.outcome).value();
    return result;
}

std::int32_t exit_code_of(const CommandOutput& output) {
    if (WIFEXITED(output.status)) return static_cast<std::int32_t>(WEXITSTATUS(output.status));
    return -1;
}

}  // namespace golden::suite
