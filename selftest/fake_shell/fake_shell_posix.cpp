// golden_fake_shell's system calls on POSIX systems: a pipe filled with the
// input before the program starts, and posix_spawnp.
#include "selftest/fake_shell/fake_shell_system.hpp"

#include "runner/platform/files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace golden::fake_shell {

namespace {

int cannot_start(const std::string& program, const std::string& why) {
    write_error("golden_fake_shell: " + program + ": " + why + "\n");
    return kCannotStart;
}

}  // namespace

int run_with_input(const std::string& program, const std::vector<std::string>& args, std::string_view input) {
    // The input goes into the pipe before the program starts, so that this
    // process never writes to a pipe whose reader has gone. A pipe holds at
    // least PIPE_BUF bytes without a reader.
    if (input.size() > PIPE_BUF) return cannot_start(program, "the input is longer than a pipe holds");
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return cannot_start(program, std::string("pipe: ") + ::strerror(errno));
    const bool written = platform::write_fully(ends[1], input) == 0;
    ::close(ends[1]);
    if (!written) {
        ::close(ends[0]);
        return cannot_start(program, "cannot fill the input pipe");
    }

    std::vector<std::string> words = args;
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // dup2 onto descriptor 0 clears close-on-exec there.
    ::posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (error != 0) return cannot_start(program, ::strerror(error));

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return cannot_start(program, std::string("waitpid: ") + ::strerror(errno));
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace golden::fake_shell
