// What golden_vesk tells the toolkit about itself (SuiteProfile), and the
// commands that run its tool under test, vesk: directly, or fed by a shell
// pipeline. The tool is the project's debug build, target/debug/vesk, or the
// build VESK_BINARY names; each command's home is the sandbox, with the data
// root ZEB_HOME in it, and the AI coding host's .claude/settings.json, which
// names the tool, is written into every sandbox home.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "golden/child_process.hpp"
#include "golden/suite_profile.hpp"
#include "runner/values/io_error.hpp"

namespace golden::suite {

// The per-command time limit of the tool (seconds), and the variable naming
// another build of it.
inline constexpr std::string_view kToolTimeLimitVariable = "VESK_TIMEOUT";
inline constexpr std::string_view kToolBinaryVariable = "VESK_BINARY";

// The word `vesk`: the project's target/debug/vesk, with the host's
// executable suffix, or VESK_BINARY.
ToolProgram vesk_tool();

// golden_vesk's profile: vesk_tool(), the environment sandbox_environment
// gives for the resolved tool, homes prepared by prepare_vesk_home,
// VESK_TIMEOUT, and the golden files in tests/golden/vesk under the project
// directory compiled in.
SuiteProfile vesk_profile();

// The project's debug build of the tool: <project>/target/debug/vesk, with the
// host's executable suffix.
std::filesystem::path default_tool_path();

// VESK_BINARY of the toolkit's settings, when it is set and valid UTF-8;
// otherwise default_tool_path().
std::filesystem::path resolve_tool_path();

// The environment that points a tool run at the sandbox `home`: HOME,
// USERPROFILE, ZEB_HOME (home/.zeb), VESK and LIVE (naming `tool`), in that order.
std::vector<EnvironmentEntry> sandbox_environment(const std::filesystem::path& home,
                                                  const std::filesystem::path& tool);

// The host's settings text for the tool at `tool_text`: one line of JSON, no
// final newline.
std::string host_settings_text(std::string_view tool_text);

// Makes .claude/settings.json, naming the default tool, in the directory
// `home`: the host's per-user settings, as a user of the tool has them. An
// error names the directory or file it was making.
IoStatus prepare_vesk_home(const std::filesystem::path& home);

// The tool from resolve_tool_path() with the sandbox environment and no
// arguments yet; the caller appends them. Its time limit is VESK_TIMEOUT's,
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
