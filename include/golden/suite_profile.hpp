// What a suite tells the toolkit about itself: the programs its case files
// name by a word, the environment and the home its commands get, the time
// limit variable of its tools, and where its golden files are. The suite
// installs its profile once before the run (install_suite_profile); a suite
// that installs none gets a profile that describes no tool, whose commands
// see only HOME pointed at their sandbox.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "golden/child_process.hpp"
#include "runner/values/io_error.hpp"

namespace golden::suite {

// A program built in the suite's own project, named in case files by `word`.
struct ToolProgram {
    std::string word;
    // Its build; a relative path is taken from project_dir() at each use.
    std::filesystem::path path;
    // An environment variable that, set to UTF-8 text, names another build to
    // run instead (read once with the toolkit's settings); empty: none.
    std::string path_variable = {};
};

// The environment entries of a command run in the sandbox home `home`.
using SandboxEnvironment = std::function<std::vector<EnvironmentEntry>(const std::filesystem::path& home)>;

// Prepares a new, empty sandbox home; an error names what it was making.
using HomePreparation = std::function<IoStatus(const std::filesystem::path& home)>;

struct SuiteProfile {
    // The suite's project directory, from which the relative paths below are
    // taken; GOLDEN_PROJECT_DIR stands for it when set. Empty: the current
    // directory.
    std::filesystem::path project_dir = {};
    // The programs case files name by a word; other words are programs found
    // on the search path.
    std::vector<ToolProgram> tools = {};
    // Every sandbox command's environment, on top of the suite's own; unset:
    // HOME naming the sandbox home.
    SandboxEnvironment environment = {};
    // Called on each sandbox home make_sandbox_home makes, once its directory
    // exists; unset: the home stays empty.
    HomePreparation prepare_home = {};
    // The environment variable that holds the per-command time limit of the
    // described tools, in seconds (parse_time_limit); empty: none. Programs
    // that are not described get no limit from it.
    std::string time_limit_variable = {};
    // The directory of the golden files GoldenRun(base, ...) compares with,
    // relative to golden_root().
    std::filesystem::path golden_dir = {};
    // How a person starts the suite, such as "build/my_suite", for advice
    // lines ("GOLDEN_APPROVE=1 <it> --exact <case>"); empty: no example.
    std::string suite_command = {};
};

// Makes `profile` the suite's profile. Called once before the run starts;
// read-only while cases run.
void install_suite_profile(SuiteProfile profile);

// The installed profile, or the empty one.
const SuiteProfile& suite_profile();

// The described program named `word`, or null.
const ToolProgram* described_tool(std::string_view word);

// The path `tool` runs: its path_variable's value in the toolkit's settings
// when that is set and UTF-8 (an empty value too), else its path, taken from
// project_dir() when relative.
std::filesystem::path tool_path(const ToolProgram& tool);

// The path of `tool`'s own build, whatever its path_variable says.
std::filesystem::path default_path_of(const ToolProgram& tool);

// HOME naming `home`: the environment when the profile gives none.
std::vector<EnvironmentEntry> home_environment(const std::filesystem::path& home);

// The profile's environment for the sandbox home `home`.
std::vector<EnvironmentEntry> profile_environment(const std::filesystem::path& home);

}  // namespace golden::suite
