// The few system calls the project's own tests need as plumbing: changing the
// process environment, marking a script executable, running a shell command
// line for its output, and ending what a test's tools left running.
// Implemented per platform in test_system_posix.cpp and test_system_win32.cpp,
// so that the tests themselves stay portable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "golden/platform/process.hpp"
#include "runner/values/io_error.hpp"

namespace golden::selftest {

// Sets `name` to `value` (UTF-8), an empty value included, for the C library's
// and the system's view of the environment alike.
void set_environment_variable(const std::string& name, const std::string& value);
void unset_environment_variable(const std::string& name);

// Sets `name` to "/bad", one unit that is not text on this system, and
// "/vesk": a byte that is not UTF-8 on POSIX, an unpaired surrogate on Windows.
void set_non_text_environment_variable(const std::string& name);

// The variable that names the temporary directory: TMPDIR on POSIX; TMP on
// Windows, the first that GetTempPathW reads.
extern const char* const kTemporaryDirectoryVariable;

// The character between the directories of PATH: ':' on POSIX, ';' on Windows.
extern const char kSearchPathSeparator;

// Lets the user run `file` (mode 0755 on POSIX; Windows has no such bit, the
// file name's extension decides there).
void make_executable(const std::filesystem::path& file);

struct ShellAnswer {
    int exit_status = -1;  // -1 when the command could not be run or had no exit code
    std::string output;    // what it wrote to its standard output
};

// Runs `command_line` through the system's command interpreter and collects
// its standard output.
ShellAnswer run_shell_command(const std::string& command_line);

// Whether xmllint can be started from here, as a second opinion on XML
// documents and to check them against a schema: a Linux program, which a
// Windows build running under Wine cannot start.
bool xmllint_available();

// Whether Debian's python3 with python3-jsonschema can be started from here,
// to check JSON event streams against docs/json-stream.schema.json: Linux
// only, as xmllint.
bool json_schema_check_available();

// Whether bash, and the bash scripts tests write to stand in for the tool, can
// be started from here. A Windows build under Wine cannot start a Linux
// program, and no Windows bash is there; the tests that run the delivery
// cases' pipeline use golden_fake_shell there (ScopedBashForPipelines).
bool bash_available();

// The errors this system reports for a missing file in an existing directory,
// and for a path whose directory is missing: ENOENT for both on POSIX;
// ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND, with their own messages, on
// Windows.
IoError missing_file_error();
IoError missing_directory_error();

// Whether a child that ended with `status` ended abnormally rather than by
// exiting on its own: ended by a signal on POSIX. On Windows every ending has
// an exit code; abort() ends the process with 3 and a crash with an NTSTATUS
// error code (top bit set), and both count.
bool ended_abnormally(const platform::ExitStatus& status);

// How golden_fake_tool ends abnormally here, and what comes of it: the
// action, the exit code exit_code_of answers, and the ending in the words of
// an explanation. SIGKILL on POSIX; an unhandled access violation (a
// structured exception) on Windows, which has no signals.
struct FakeCrash {
    std::string action;
    std::int32_t exit_code = 0;
    std::string ending;
};
FakeCrash fake_tool_crash();

// Whether every child this process started has been waited for: no zombie
// left on POSIX. Windows keeps no such record of ended children.
bool every_child_waited_for();

// Whether process `pid` has ended: it is gone, or it is a zombie that only its
// parent's wait is left for (POSIX).
bool process_has_ended(std::uint64_t pid);

// Ends process `pid` at once (SIGKILL on POSIX, TerminateProcess on Windows):
// for a test ending a process its tool started and left running.
void end_process(std::uint64_t pid);

}  // namespace golden::selftest
