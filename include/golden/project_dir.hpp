// The project directory: the golden files, the default tool build and the
// pipeline script's tool are found under it. The build compiles it in; the
// environment variable GOLDEN_PROJECT_DIR names another one for a build that
// was moved or copied elsewhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace golden::suite {

// GOLDEN_PROJECT_DIR (read afresh at every call) when it is set to a
// non-empty UTF-8 path, made absolute; otherwise the directory compiled in.
std::filesystem::path project_dir();

// The directory the build compiled in.
std::filesystem::path compiled_project_dir();

// For explain mode: a line saying that `compiled` does not exist and naming
// GOLDEN_PROJECT_DIR, when the variable (its value `variable`) is not set and
// `compiled` is missing; nothing otherwise.
std::optional<std::string> project_dir_advice(const std::optional<std::string>& variable,
                                              const std::filesystem::path& compiled);

// project_dir_advice for this process's environment and build.
std::optional<std::string> project_dir_advice();

}  // namespace golden::suite
