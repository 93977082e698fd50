// Running a child process with all three standard streams on pipes and
// collecting its exit status and everything it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runner/cases/check.hpp"
#include "runner/base/io_error.hpp"

namespace golden::suite {

// One variable set for the child on top of the suite's own environment.
struct EnvironmentEntry {
    std::string name;
    std::string value;
};

// What to start: the program (a path, or a bare name looked up on PATH), its
// arguments after the program name, and environment entries applied in order
// on top of the inherited environment. The child starts in the suite's own
// working directory.
struct Command {
    std::string program;
    std::vector<std::string> args;
    std::vector<EnvironmentEntry> env;
};

struct CommandOutput {
    int status = 0;  // the wait status as waitpid reports it
    Bytes stdout_bytes;
    Bytes stderr_bytes;
};

// Starts the child with its standard input, output and error on fresh pipes,
// writes nothing to its input and closes it, reads both outputs to their end
// at the same time and waits for the child without a time limit. Returns the
// error that prevented starting or waiting; a stream whose read failed comes
// back empty. Safe to call from many threads at once.
IoResult<CommandOutput> run_captured(const Command& command);

// The child's exit code, or -1 when it ended without one (by a signal).
std::int32_t exit_code_of(const CommandOutput& output);

// The bytes as they are, for text operations such as lossy_text.
inline std::string_view bytes_text(const Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace golden::suite
