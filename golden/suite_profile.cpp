// The suite's installed profile and the look-ups made in it.
#include "golden/suite_profile.hpp"

#include <algorithm>
#include <utility>

#include "runner/values/utf8_path.hpp"
#include "golden/project_dir.hpp"
#include "golden/toolkit_settings.hpp"

namespace golden::suite {

namespace {

// Holds one profile for the whole process, empty until a suite installs its own, and finds tools,
// paths and environments in it. Look-ups read it without a lock, so installing must be finished
// before other threads use it. The settings reader takes its variable names from here, so the
// profile also has to be in place before the settings are read.
SuiteProfile& installed_profile() {
    static SuiteProfile profile;
    return profile;
}

}  // namespace

void install_suite_profile(SuiteProfile profile) { installed_profile() = std::move(profile); }

const SuiteProfile& suite_profile() { return installed_profile(); }

// The result points into the installed profile, so installing another one invalidates it.
const ToolProgram* described_tool(std::string_view word) {
    const std::vector<ToolProgram>& tools = suite_profile().tools;
    auto found = std::find_if(tools.begin(), tools.end(), [&](const ToolProgram& tool) { return tool.word == word; });
    return found == tools.end() ? nullptr : &*found;
}

std::filesystem::path default_path_of(const ToolProgram& tool) {
    if (tool.path.is_absolute()) return tool.path;
    return project_dir() / tool.path;
}

// A configured path is used as given, even a relative one.
std::filesystem::path tool_path(const ToolProgram& tool) {
    if (!tool.path_variable.empty()) {
        if (auto configured = toolkit_settings().tool_path_named_by(tool.path_variable)) {
            return path_from_utf8(*configured);
        }
    }
    return default_path_of(tool);
}

std::vector<EnvironmentEntry> home_environment(const std::filesystem::path& home) {
    return {{"HOME", utf8_of(home)}};
}

std::vector<EnvironmentEntry> profile_environment(const std::filesystem::path& home) {
    const SuiteProfile& profile = suite_profile();
    return profile.environment ? profile.environment(home) : home_environment(home);
}

}  // namespace golden::suite
