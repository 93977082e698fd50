// Which vesk executable a case runs, and the commands that start it inside a
// sandbox home: directly, or fed by a shell pipeline.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "golden/child_process.hpp"

namespace golden::suite {

// The project's debug build of the tool: <project>/target/debug/vesk, with the
// host's executable suffix.
std::filesystem::path default_tool_path();

// VESK_BINARY, read afresh at every call, when it is set and valid UTF-8;
// otherwise default_tool_path().
std::filesystem::path resolve_tool_path();

// The path's text with every backslash replaced by a forward slash.
std::string slash_path(const std::filesystem::path& path);

// The environment that points a tool run at the sandbox `home`: HOME,
// USERPROFILE, ZEB_HOME (home/.zeb), VESK and LIVE (naming `tool`), in that order.
std::vector<EnvironmentEntry> sandbox_environment(const std::filesystem::path& home,
                                                  const std::filesystem::path& tool);

// A time limit in seconds as a decimal number greater than 0 ("30", "2.5"),
// at most 999,999,999, read from the environment variable `variable` whose
// value is `value`. Nothing for an unset variable; for an unusable value, an
// error text that names the variable.
using TimeLimitAnswer = Result<std::optional<std::chrono::nanoseconds>, std::string>;
TimeLimitAnswer parse_time_limit(std::string_view variable, std::optional<std::string_view> value);

// The per-command time limit of VESK_TIMEOUT.
TimeLimitAnswer parse_tool_time_limit(std::optional<std::string_view> value);

// parse_tool_time_limit of VESK_TIMEOUT, read afresh at every call.
TimeLimitAnswer tool_time_limit();

// The per-case time limit of GOLDEN_CASE_TIMEOUT, read afresh at every call:
// the commands of one case together may take no longer.
TimeLimitAnswer case_time_limit();

// Starts the calling thread's case clock against case_time_limit(); the
// commands built afterwards on this thread get at most what is left of it.
// make_sandbox_home calls it, as the first step of every case. An unusable
// GOLDEN_CASE_TIMEOUT fails the calling case.
void start_case_clock();

// The tool from resolve_tool_path() with the sandbox environment and no
// arguments yet; the caller appends them. Its time limit is tool_time_limit(),
// or what is left of the case's limit when that is shorter; an unusable
// VESK_TIMEOUT fails the calling case, and so does a case that has used up
// its limit.
Command tool_command(const std::filesystem::path& home);

// "bash -c" with the script: echo '<input_text>' | <default tool> <tool_args_text>.
// The default tool is used whatever VESK_BINARY says; it is time-limited as
// in tool_command.
Command pipeline_command(const std::filesystem::path& home, std::string_view input_text,
                         std::string_view tool_args_text);

}  // namespace golden::suite
