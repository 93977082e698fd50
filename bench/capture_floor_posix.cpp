// The floor of capturing a tool's output, as a program of its own: the least
// a program that runs a tool and keeps what it prints must do. It starts the
// tool with posix_spawn, its standard input empty and its two outputs on two
// pipes, reads both pipes in a poll loop into blocks grown with realloc,
// waits for it, and ends with the tool's exit status. With --show=BYTES it
// then writes at most BYTES of the kept standard output to its own: showing a
// bounded excerpt of what was kept, as a failure report does.
//
//   golden_capture_floor [--show=BYTES] TOOL [ARG...]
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

extern char** environ;

namespace {

// One output pipe of the tool, read into a realloc-grown block.
struct Stream {
    int fd = -1;
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    // Answers false when the block cannot grow.
    bool read_some() {
        constexpr std::size_t kRoom = 64 * 1024;
        if (capacity - size < kRoom) {
            const std::size_t wanted = std::max(kRoom, capacity * 2);
            void* grown = std::realloc(data, wanted);
            if (grown == nullptr) return false;
            data = static_cast<char*>(grown);
            capacity = wanted;
        }
        const ssize_t count = ::read(fd, data + size, capacity - size);
        if (count > 0) {
            size += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            ::close(fd);
            fd = -1;
        }
        return true;
    }
};

int fail(const char* what) {
    std::fprintf(stderr, "golden_capture_floor: %s: %s\n", what, std::strerror(errno));
    return 125;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t show = 0;
    int first = 1;
    if (first < argc && std::string_view(argv[first]).starts_with("--show=")) {
        char* end = nullptr;
        show = static_cast<std::size_t>(std::strtoull(argv[first] + 7, &end, 10));
        if (end == argv[first] + 7 || *end != '\0') {
            std::fprintf(stderr, "golden_capture_floor: --show needs a number of bytes\n");
            return 125;
        }
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: golden_capture_floor [--show=BYTES] TOOL [ARG...]\n");
        return 125;
    }
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return fail("cannot make the pipes");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[first], &actions, nullptr, argv + first, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        errno = spawned;
        return fail(argv[first]);
    }
    Stream streams[2] = {{out[0]}, {err[0]}};
    for (Stream& stream : streams) ::fcntl(stream.fd, F_SETFL, O_NONBLOCK);
    bool kept = true;
    while (kept && (streams[0].fd >= 0 || streams[1].fd >= 0)) {
        pollfd fds[2];
        Stream* open[2];
        nfds_t count = 0;
        for (Stream& stream : streams) {
            if (stream.fd < 0) continue;
            open[count] = &stream;
            fds[count++] = {stream.fd, POLLIN, 0};
        }
        if (::poll(fds, count, -1) < 0 && errno != EINTR) return fail("poll");
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents != 0) kept = kept && open[i]->read_some();
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return fail("waitpid");
    }
    if (!kept) return fail("cannot keep the output");
    const std::size_t shown = std::min(show, streams[0].size);
    if (shown > 0 && std::fwrite(streams[0].data, 1, shown, stdout) != shown) return fail("cannot write the excerpt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
