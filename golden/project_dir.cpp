// The project directory as the suite's profile names it, or as
// GOLDEN_PROJECT_DIR (among the toolkit's settings) names it.
#include "golden/project_dir.hpp"

#include <system_error>

#include "runner/values/utf8_path.hpp"
#include "golden/suite_profile.hpp"
#include "golden/toolkit_settings.hpp"

namespace golden::suite {

namespace {

// Picks the project directory and words a hint for when the compiled-in one is gone. A non-empty
// setting wins over the suite profile's path, and the same test decides both the path and the
// hint, so the two agree. One hint overload works on the values it is passed; the other fills them
// in from the settings and the profile.
constexpr const char* kProjectDirVariable = "GOLDEN_PROJECT_DIR";

bool names_a_directory(const std::optional<std::string>& variable) { return variable && !variable->empty(); }

}  // namespace

std::filesystem::path compiled_project_dir() { return suite_profile().project_dir; }

std::filesystem::path project_dir() {
    const std::optional<std::string>& variable = toolkit_settings().project_dir;
    if (!names_a_directory(variable)) return compiled_project_dir();
    std::filesystem::path named = path_from_utf8(*variable);
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(named, ignored);
    // A relative setting is resolved against the current directory on each call; if that fails,
    // the path comes back empty and the setting is used as written.
    return absolute.empty() ? named : absolute;
}

std::optional<std::string> project_dir_advice(const std::optional<std::string>& variable,
                                              const std::filesystem::path& compiled) {
    if (names_a_directory(variable)) return std::nullopt;
    std::error_code failed;
    bool exists = std::filesystem::exists(compiled, failed);
    // A plainly missing path gives false with no error. An error means the file system could not
    // tell, so no claim is made.
    if (exists || failed) return std::nullopt;
    const std::filesystem::path& golden_files = suite_profile().golden_dir;
    const std::string holding =
        golden_files.empty() ? "" : " (the one that holds " + golden_files.generic_string() + ")";
    return "GOLDEN_EXPLAIN: the project directory compiled into this suite, " + utf8_of(compiled) +
           ", does not exist; for a build that was moved or copied, set " + kProjectDirVariable +
           " to the project directory" + holding + "\n";
}

std::optional<std::string> project_dir_advice() {
    return project_dir_advice(toolkit_settings().project_dir, compiled_project_dir());
}

}  // namespace golden::suite
