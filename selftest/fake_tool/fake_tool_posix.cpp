// golden_fake_tool's system calls on POSIX systems.
#include "selftest/fake_tool/fake_tool_system.hpp"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Covers stream handling, child processes and self-termination with plain POSIX calls. Both ways
// to start a program go through one spawn helper, which hands the child this process's environment
// and open descriptors; only the foreground start then waits. Outputs closed before a start are
// therefore closed in the child too.
extern char** environ;

namespace golden::fake_tool {

std::string read_all_input() {
    std::string input;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // An interrupted read is retried, so a signal can't pass for end of input. Any other error
        // ends the loop and keeps what was read.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        input.append(buffer, static_cast<std::size_t>(got));
    }
    return input;
}

void close_outputs() {
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
}

std::uint64_t own_process_id() { return static_cast<std::uint64_t>(::getpid()); }

namespace {

// This program's own executable, wherever it was started from.
std::string own_executable() {
    char path[4096];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> words = args;
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    // argv points into `words`, which must not change before the spawn call returns.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return child;
}

}  // namespace

std::uint64_t start_background_copy(const std::string& actions) {
    ::setenv("FAKE_TOOL_ACTIONS", actions.c_str(), 1);
    // The child takes its environment from this process, so the variable must be set first.
    return static_cast<std::uint64_t>(spawn(own_executable(), {}));
}

int run_program(const std::string& program, const std::vector<std::string>& args) {
    const pid_t child = spawn(program, args);
    if (child == 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child ended by a signal has no exit code and gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool die_by_signal(int number) {
    ::signal(number, SIG_DFL);
    ::kill(::getpid(), number);
    // A signal whose default is to stop or ignore leaves the process running.
    return false;
}

bool die_by_exception(std::uint32_t) { return false; }

}  // namespace golden::fake_tool
