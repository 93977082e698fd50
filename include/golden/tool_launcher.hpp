// The commands a suite runs inside a sandbox home: the program a case file's
// word names (SuiteProfile), with the profile's environment and the time
// limits of the tool and of the case.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "golden/child_process.hpp"

namespace golden::suite {

// The path's text with every backslash replaced by a forward slash.
std::string slash_path(const std::filesystem::path& path);

// A time limit in seconds as a decimal number greater than 0 ("30", "2.5"),
// at most 999,999,999, read from the environment variable `variable` whose
// value is `value`. Nothing for an unset variable; for an unusable value, an
// error text that names the variable.
using TimeLimitAnswer = Result<std::optional<std::chrono::nanoseconds>, std::string>;
TimeLimitAnswer parse_time_limit(std::string_view variable, std::optional<std::string_view> value);

// Starts the calling thread's case clock against the per-case time limit of
// GOLDEN_CASE_TIMEOUT (toolkit_settings): the commands of one case together
// may take no longer, so the commands built afterwards on this thread get at
// most what is left of it. make_sandbox_home calls it, as the first step of
// every case.
void start_case_clock();

// `command` with its time limit: that which the toolkit settings hold for
// the variable `variable` (unset: none) when `variable` is not empty, or what
// is left of the case's limit when that is shorter. A case that has used up
// its limit fails.
Command with_time_limits(Command command, std::string_view variable);

// The command for the first word `word` of a case-file command, with no
// arguments yet: the program the profile describes by that word
// (tool_path), with the profile's time_limit_variable, or else the word
// itself, a program found on the search path, with the case's limit alone;
// either way with the profile's environment for `home`.
Command sandbox_command(std::string_view word, const std::filesystem::path& home);

}  // namespace golden::suite
