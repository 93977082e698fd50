// The project directory: the golden files and the builds of the tools the
// suite's profile describes are found under it. The suite's profile names it
// (a suite compiles its own in); the environment variable GOLDEN_PROJECT_DIR,
// read once with the toolkit's settings (toolkit_settings.hpp), names another
// one for a build that was moved or copied elsewhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace golden::suite {

// The settings' GOLDEN_PROJECT_DIR when it is set to a non-empty UTF-8 path,
// made absolute (from the current directory at each call); otherwise
// compiled_project_dir().
std::filesystem::path project_dir();

// The project directory of the suite's profile (SuiteProfile::project_dir).
std::filesystem::path compiled_project_dir();

// For explain mode: a line saying that `compiled` does not exist and naming
// GOLDEN_PROJECT_DIR, when the variable (its value `variable`) is not set and
// `compiled` is missing; nothing otherwise.
std::optional<std::string> project_dir_advice(const std::optional<std::string>& variable,
                                              const std::filesystem::path& compiled);

// project_dir_advice for the settings' GOLDEN_PROJECT_DIR and this build.
std::optional<std::string> project_dir_advice();

}  // namespace golden::suite
