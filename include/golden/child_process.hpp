// Running a child process with all three standard streams on pipes and
// collecting its exit status and everything it wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/cases/check.hpp"
#include "golden/platform/process.hpp"
#include "runner/values/byte_buffer.hpp"
#include "runner/values/io_error.hpp"

namespace golden::suite {

// One variable set for the child on top of the suite's own environment.
using EnvironmentEntry = platform::EnvironmentEntry;

// What to start: the program (a path, or a bare name looked up on PATH), its
// arguments after the program name, and environment entries applied in order
// on top of the inherited environment. The child starts in
// `working_directory`, or in the suite's own when it is empty. With a time limit, a tool still running when it has
// passed is ended, with everything it started.
struct Command {
    std::string program;
    std::vector<std::string> args;
    std::vector<EnvironmentEntry> env;
    std::optional<std::chrono::nanoseconds> time_limit = std::nullopt;
    // Where the time limit came from, for the time-out message.
    std::string time_limit_source = "the command's time limit";
    // Written to the child's standard input, which is then closed; empty: the
    // input ends at once.
    std::string input = {};
    // Where the child starts (a relative program path is found from there);
    // empty: the suite's own working directory.
    std::string working_directory = {};
};

// After the tool has exited, how long its output pipes may stay open (held by
// a process it left in the background) before the reading stops and what is
// left of the tool's process tree is ended.
inline constexpr std::chrono::seconds kOutputGracePeriod{2};

struct CommandOutput {
    // The exit code, or the signal that ended the tool.
    platform::ExitStatus status;
    ByteBuffer stdout_bytes;
    ByteBuffer stderr_bytes;
};

// Starts the child in a process tree of its own (a process group on POSIX, a
// job object on Windows) with its standard input, output and error on fresh
// pipes, writes the command's input (from a thread of its own, so a child that writes
// before it reads never blocks) and closes it, reads both outputs at the
// same time and waits for the child. Reading ends at the end of both outputs,
// or kOutputGracePeriod after the child exited. The whole tree is ended when
// the time limit passes, when the grace period runs out, when the run is
// cancelled and when reading fails; after an ordinary end, what the tool left
// running in the background is left alone. Returns the error that
// prevented starting or waiting; a TimedOut error (naming the command, the
// limit and the output read so far) when the time limit passed; an
// Interrupted error when the run was cancelled meanwhile. A stream whose read
// failed comes back empty. Safe to call from many threads at once.
IoResult<CommandOutput> run_captured(const Command& command);

// The text itself when every character is one a shell takes literally,
// otherwise the text in single quotes (embedded quotes written as '\'').
std::string shell_word(std::string_view text);

// The command as a shell would show it: the program and its arguments,
// quoted where a shell would not take them literally.
std::string command_line_text(const Command& command);

// "2", "0.25": a duration in seconds, without trailing zeros.
std::string seconds_text(std::chrono::nanoseconds duration);

// The message of a time-out: the command, the limit, and what it wrote (long
// streams as their head and tail, within the output limit).
std::string timed_out_message(const Command& command, std::string_view stdout_text, std::string_view stderr_text);

// The child's exit code, or -1 when it ended without one (by a signal). On
// Windows every ending has an exit code: a crash gives an NTSTATUS such as
// 0xC0000005, which comes back as a negative number.
std::int32_t exit_code_of(const CommandOutput& output);

// The bytes as they are, for text operations such as lossy_text.
inline std::string_view bytes_text(std::span<const std::uint8_t> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
inline std::string_view bytes_text(const ByteBuffer& bytes) { return bytes.text(); }
inline std::string_view bytes_text(const Bytes& bytes) { return bytes_text(std::span<const std::uint8_t>(bytes)); }

}  // namespace golden::suite
