// The process primitives a tool launcher needs: start a program with its
// three standard streams on pipes, read both outputs until a point in time,
// end the program with everything it started, and wait for its exit status.
// What to do with them (time limits, grace periods, cancellation) is the
// caller's policy; these only do what they are asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/values/byte_buffer.hpp"
#include "runner/values/io_error.hpp"

namespace golden::platform {

// One variable set for the child on top of the process's own environment.
struct EnvironmentEntry {
    std::string name;
    std::string value;
};

// What to start: the program (a path, or a bare name looked up on PATH), its
// arguments after the program name, and environment entries applied in order
// on top of the inherited environment. The child starts in
// `working_directory`, or in the process's own working directory when it is empty.
struct ProcessCommand {
    std::string program;
    std::vector<std::string> args;
    std::vector<EnvironmentEntry> env;
    // Written to the child's standard input, which is then closed; empty: the
    // input ends at once.
    std::string input = {};
    // Where the child starts; a program named by a relative path is found
    // from there. Empty: the process's own working directory.
    std::string working_directory = {};
};

// How a program ended: with an exit code, or ended by a signal without one.
// On Windows every ending has an exit code: a crash gives an NTSTATUS such as
// 0xC0000005, which is kept as the negative number its 32 bits make.
struct ExitStatus {
    std::optional<std::int32_t> code;
    int signal = 0;  // the signal that ended it, when there is no code
};

// A started child: its two output streams and what is needed to wait for it
// and to end it with its descendants. Ended and waited for when released.
class ChildProcess {
public:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();

    State& state() { return *state_; }
    const State& state() const { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// Starts the child in a process tree of its own (a process group on POSIX, a
// job object on Windows), with its standard input, output and error on fresh
// pipes; its input is written from a thread of its own (so a child that
// writes before it reads never blocks) and then closed. The tree is tracked, so that cancel_run ends it.
// On Linux the child's environment ends with an owner mark of its own (see
// new_owner_mark), which the guard learns before the child exists.
// Safe to call from many threads at once.
[[nodiscard]] IoResult<ChildProcess> start_process(const ProcessCommand& command);

// Whether the child has exited (it is not reaped yet) and whether either of
// its output streams is still open.
bool has_exited(const ChildProcess& child);
bool outputs_open(const ChildProcess& child);

enum class WaitOutcome { Progress, Cancelled };

// Waits until output arrives, a stream ends, the child exits or `until`
// passes (no limit when empty), taking in what is there. Cancelled when the
// run was cancelled or the wait itself failed. Throws std::bad_alloc when an
// output buffer cannot grow.
[[nodiscard]] WaitOutcome wait_or_read_until(ChildProcess& child,
                                             std::optional<std::chrono::steady_clock::time_point> until);

// Ends every process of the child's tree, without waiting for them: its
// process group or job, and on Linux also what left the group (new sessions,
// groups of their own) and the orphans of the tree that carry its owner mark.
void end_process_tree(ChildProcess& child);

// Stops tracking the tree and waits for the child itself to exit. What the
// child left running in its tree is left alone unless end_process_tree was
// called. Afterwards the outputs can be taken. Reaps, too, the orphans this
// process adopted that have exited (see process_descendants.hpp).
[[nodiscard]] IoResult<ExitStatus> wait_for_exit(ChildProcess& child);

// What the child wrote on each stream, as far as it was read; empty for a
// stream whose read failed.
ByteBuffer take_stdout(ChildProcess& child);
ByteBuffer take_stderr(ChildProcess& child);

// The name of a signal ("SIGKILL") when the system has one for it.
std::optional<std::string> signal_name(int signal);

// Where start_process looks for a program named without a directory: in each
// directory in order (on POSIX an empty entry is the current directory), the
// name as it is and then with each extension (on Windows PATHEXT's program
// extensions, batch files left out).
struct ProgramSearch {
    // Where the directories come from: "PATH", or the default when it is unset.
    std::string source;
    std::vector<std::string> directories;
    std::vector<std::string> extensions;
};

// The search for `program`, as the runner's environment sets it now; nothing
// when `program` names a path, which is started as it is.
std::optional<ProgramSearch> program_search(const std::string& program);

// The command interpreter a person on this system pastes a command line into,
// and so the quoting a command is shown with: a POSIX shell, or cmd.exe on
// Windows.
enum class NativeShell { Posix, Cmd };
NativeShell native_shell();

}  // namespace golden::platform
