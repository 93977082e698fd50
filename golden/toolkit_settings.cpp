// Reading, installing and consulting the toolkit's settings.
#include "golden/toolkit_settings.hpp"

#include <mutex>

#include "runner/cases/check.hpp"
#include "golden/suite_profile.hpp"
#include "golden/tool_launcher.hpp"

namespace golden::suite {

namespace {

bool switched_on(const Environment& environment, std::string_view variable) {
    std::optional<std::string> value = environment.get(variable);
    return value && *value != "0";
}

// Installed by the suite's main (or a test) before cases run; read by cases.
std::optional<ToolkitSettings>& installed() {
    static std::optional<ToolkitSettings> settings;
    return settings;
}

}  // namespace

std::optional<std::chrono::nanoseconds> ToolkitSettings::time_limit(std::string_view variable) const {
    auto found = time_limits.find(variable);
    if (found == time_limits.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> ToolkitSettings::tool_path_named_by(std::string_view variable) const {
    auto found = tool_paths.find(variable);
    if (found == tool_paths.end()) return std::nullopt;
    return found->second;
}

Result<ToolkitSettings, std::string> read_toolkit_settings(const Environment& environment) {
    ToolkitSettings settings;
    settings.approve = switched_on(environment, "GOLDEN_APPROVE");
    settings.explain = switched_on(environment, "GOLDEN_EXPLAIN");
    for (const std::string& variable :
         {suite_profile().time_limit_variable, std::string("GOLDEN_CASE_TIMEOUT"), std::string("GOLDEN_COMMAND_TIMEOUT")}) {
        if (variable.empty()) continue;
        // Taken as bytes: a value that is not UTF-8 is as unusable as any
        // other that is not a number, never the same as no limit.
        std::optional<std::string> value = environment.bytes(variable);
        TimeLimitAnswer limit =
            parse_time_limit(variable, value ? std::optional<std::string_view>(*value) : std::nullopt);
        if (!limit) return Err{std::move(limit.error())};
        if (limit.value()) settings.time_limits.emplace(variable, *limit.value());
    }
    // Paths are taken as they are; one that is not UTF-8 counts as unset.
    settings.project_dir = environment.get("GOLDEN_PROJECT_DIR");
    for (const ToolProgram& tool : suite_profile().tools) {
        if (tool.path_variable.empty()) continue;
        if (std::optional<std::string> value = environment.get(tool.path_variable)) {
            settings.tool_paths.insert_or_assign(tool.path_variable, std::move(*value));
        }
    }
    return settings;
}

void install_toolkit_settings(ToolkitSettings settings) { installed() = std::move(settings); }

const ToolkitSettings& toolkit_settings() {
    if (installed()) return *installed();
    static std::once_flag once;
    static Result<ToolkitSettings, std::string> from_process = Err{std::string()};
    std::call_once(once, [] { from_process = read_toolkit_settings(Environment::from_process()); });
    if (!from_process) fail(from_process.error());
    return from_process.value();
}

ToolkitSettingsScope::ToolkitSettingsScope(ToolkitSettings settings) : previous_(std::move(installed())) {
    installed() = std::move(settings);
}

ToolkitSettingsScope::ToolkitSettingsScope(const std::function<void(ToolkitSettings&)>& change) {
    ToolkitSettings changed = toolkit_settings();
    change(changed);
    previous_ = std::move(installed());
    installed() = std::move(changed);
}

ToolkitSettingsScope::~ToolkitSettingsScope() { installed() = std::move(previous_); }

}  // namespace golden::suite
