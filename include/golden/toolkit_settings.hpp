// The toolkit's settings from environment variables, read once per run into
// a value that the comparisons and the tool launcher consult:
//
//   GOLDEN_APPROVE, GOLDEN_EXPLAIN   the two developer modes (golden_compare.hpp),
//                                    on when set to anything but "0";
//   GOLDEN_CASE_TIMEOUT              the time limit of one case;
//   GOLDEN_COMMAND_TIMEOUT           that of a case file's command;
//   the profile's time_limit_variable  that of each run of the suite's tool;
//   GOLDEN_PROJECT_DIR               the project directory in place of the
//                                    profile's (project_dir.hpp);
//   the tools' path_variable         another build of each described tool
//                                    (suite_profile.hpp).
//
// A suite's main reads them once (read_toolkit_settings) after it installs
// its profile, refuses an unusable value, and installs them; a suite that
// does not gets them read from the process at their first use. Tests install
// values of their own (ToolkitSettingsScope) instead of setting variables.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "runner/base/environment.hpp"
#include "runner/values/result.hpp"

namespace golden::suite {

struct ToolkitSettings {
    bool approve = false;
    bool explain = false;
    // The time limits by the variable that sets them; a variable that is
    // unset (or that no setting reads) limits nothing.
    std::map<std::string, std::chrono::nanoseconds, std::less<>> time_limits = {};
    // GOLDEN_PROJECT_DIR as set (an empty value too, which names nothing);
    // unset, or not UTF-8: none.
    std::optional<std::string> project_dir = {};
    // The values of the described tools' path variables that are set to
    // UTF-8 text (an empty value too), by the variable.
    std::map<std::string, std::string, std::less<>> tool_paths = {};

    std::optional<std::chrono::nanoseconds> time_limit(std::string_view variable) const;
    // The value of the tool path variable `variable`, or none when it is unset.
    std::optional<std::string> tool_path_named_by(std::string_view variable) const;
};

// The settings `environment` holds, the time limit of the installed
// profile's time_limit_variable and its tools' paths among them, or the text
// of the first unusable value: it names the variable and shows the value.
[[nodiscard]] Result<ToolkitSettings, std::string> read_toolkit_settings(const Environment& environment);

// Makes `settings` the ones every later use sees (for a suite's main, before
// the run starts).
void install_toolkit_settings(ToolkitSettings settings);

// The installed settings, or else those of the process environment, read at
// the first call. Unusable values read that way fail the calling case.
const ToolkitSettings& toolkit_settings();

// Installs settings for as long as the scope lives, then puts back those
// that were installed before. Given a change, it installs the settings in
// force (toolkit_settings()) so changed: scopes that each change one
// setting keep the others', whichever way they nest.
class ToolkitSettingsScope {
public:
    explicit ToolkitSettingsScope(ToolkitSettings settings);
    explicit ToolkitSettingsScope(const std::function<void(ToolkitSettings&)>& change);
    ~ToolkitSettingsScope();
    ToolkitSettingsScope(const ToolkitSettingsScope&) = delete;
    ToolkitSettingsScope& operator=(const ToolkitSettingsScope&) = delete;

private:
    std::optional<ToolkitSettings> previous_;
};

}  // namespace golden::suite
