// The tests' system plumbing on POSIX systems.
#include "selftest/support/test_system.hpp"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <limits>

#include "runner/platform/process_liveness.hpp"
#include "selftest/posix/process_state.hpp"

namespace golden::selftest {

// The final 1 tells setenv to replace an existing value; with 0, a variable that is already set
// would keep its old one.
void set_environment_variable(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void unset_environment_variable(const std::string& name) { ::unsetenv(name.c_str()); }

void set_non_text_environment_variable(const std::string& name) {
    ::setenv(name.c_str(), "/bad\xFF/vesk", 1);
}

const char* const kTemporaryDirectoryVariable = "TMPDIR";

const char kSearchPathSeparator = ':';

void make_executable(const std::filesystem::path& file) { ::chmod(file.c_str(), 0755); }

// The output is read to its end before pclose waits for the shell, so a command that writes more
// than the pipe holds is not left blocked. If popen fails, the answer keeps its defaults: status
// -1 and no output.
ShellAnswer run_shell_command(const std::string& command_line) {
    ShellAnswer answer;
    FILE* pipe = ::popen(command_line.c_str(), "r");
    if (pipe == nullptr) return answer;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) answer.output.append(buffer, got);
    const int status = ::pclose(pipe);
    // A wait status is not an exit code and has to be unpacked: a command line that exits with 3
    // gives 3, while a shell ended by a signal gives -1.
    answer.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return answer;
}

bool xmllint_available() { return true; }

bool json_schema_check_available() { return true; }

bool bash_available() { return true; }

IoError missing_file_error() { return IoError::from_errno(ENOENT); }

IoError missing_directory_error() { return IoError::from_errno(ENOENT); }

bool ended_abnormally(const platform::ExitStatus& status) { return !status.code; }

FakeCrash fake_tool_crash() { return {"signal 9", -1, "no exit code, ended by signal 9 (SIGKILL)"}; }

// With WNOHANG, waitpid answers 0 while children are still running and a pid when it collects an
// ended one; -1 with ECHILD means there are no children. Finding a zombie also reaps it, so a
// second call can answer differently from the first.
bool every_child_waited_for() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

bool process_has_ended(std::uint64_t pid) {
    return !platform::process_is_running(pid) || is_zombie(static_cast<pid_t>(pid));
}

void end_process(std::uint64_t pid) {
    // 0 and negative ids would address process groups.
    if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace golden::selftest
