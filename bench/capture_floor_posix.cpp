// The floor of capturing a tool's output, as a program of its own: the least
// a program that runs a tool and keeps what it prints must do. It starts the
// tool with posix_spawn, its standard input empty and its two outputs on two
// pipes, reads both pipes in a poll loop into blocks grown with realloc,
// waits for it, and ends with the tool's exit status. With --show=BYTES it
// then writes at most BYTES of the kept standard output to its own: showing a
// bounded excerpt of what was kept, as a failure report does. With
// --repeat=N it runs the tool N times, one run after another, letting go of
// each run's output before the next: the floor of a suite whose cases each
// make one call of the tool; it ends with the first status that is not 0.
//
//   golden_capture_floor [--show=BYTES] [--repeat=N] TOOL [ARG...]
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "bench/kept_pipes_posix.hpp"

extern char** environ;

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "golden_capture_floor: %s: %s\n", what, std::strerror(errno));
    return 125;
}

// A whole number after an option's "=", or false.
bool parse_number(const char* text, std::size_t& number) {
    char* end = nullptr;
    number = static_cast<std::size_t>(std::strtoull(text, &end, 10));
    return end != text && *end == '\0';
}

// One run of the tool: its exit status, or 125 when it could not be run.
int run_once(char** command, std::size_t show) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return fail("cannot make the pipes");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, command[0], &actions, nullptr, command, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        errno = spawned;
        return fail(command[0]);
    }
    golden::bench::KeptPipe pipes[2] = {{out[0]}, {err[0]}};
    const golden::bench::Kept kept = golden::bench::keep_both(pipes);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return fail("waitpid");
    }
    if (kept == golden::bench::Kept::PollFailed) return fail("poll");
    if (kept == golden::bench::Kept::NoMemory) return fail("cannot keep the output");
    const std::size_t shown = std::min(show, pipes[0].size);
    const bool written = shown == 0 || std::fwrite(pipes[0].data, 1, shown, stdout) == shown;
    // Let go of what was kept, as a program that goes on would (and so that
    // a leak check of a sanitizer build finds nothing).
    for (golden::bench::KeptPipe& pipe : pipes) pipe.release();
    if (!written) return fail("cannot write the excerpt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t show = 0;
    std::size_t repeat = 1;
    int first = 1;
    for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
        const std::string_view option(argv[first]);
        if (option.starts_with("--show=")) {
            if (!parse_number(argv[first] + 7, show)) {
                std::fprintf(stderr, "golden_capture_floor: --show needs a number of bytes\n");
                return 125;
            }
        } else if (option.starts_with("--repeat=")) {
            if (!parse_number(argv[first] + 9, repeat) || repeat == 0) {
                std::fprintf(stderr, "golden_capture_floor: --repeat needs a positive number of runs\n");
                return 125;
            }
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: golden_capture_floor [--show=BYTES] [--repeat=N] TOOL [ARG...]\n");
        return 125;
    }
    for (std::size_t run = 0; run < repeat; ++run) {
        const int status = run_once(argv + first, show);
        if (status != 0 || run + 1 == repeat) return status;
    }
    return 0;
}
