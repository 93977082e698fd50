// The tool's commands and the dispatch from its command line.
#pragma once

#include <span>
#include <string>

namespace golden::vesk {

// Exit statuses: success, a failed operation, a command line that makes no sense.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs the command named by args[0] with the rest as its arguments and
// returns the exit status. Messages go to standard error, listings to
// standard output.
int run_command(std::span<const std::string> args);

}  // namespace golden::vesk
