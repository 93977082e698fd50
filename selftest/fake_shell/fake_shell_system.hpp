// The system calls golden_fake_shell needs, one file per platform
// (fake_shell_posix.cpp, fake_shell_win32.cpp), so that its reading of the
// script stays portable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace golden::fake_shell {

// The exit code when `program` could not be started at all.
constexpr int kCannotStart = 127;

// Runs `program` (a path, or a name looked for on PATH) with `args`, `input`
// on its standard input and this process's standard output and error, and
// waits for it. Its exit code (128 + the signal's number when a signal ended
// it), or kCannotStart after a message on standard error.
int run_with_input(const std::string& program, const std::vector<std::string>& args, std::string_view input);

// Writes `text` to standard error, bytes unchanged (fake_shell.cpp).
void write_error(std::string_view text);

}  // namespace golden::fake_shell
