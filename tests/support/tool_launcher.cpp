// Choosing the tool executable and building the commands that run it.
#include "tests/support/tool_launcher.hpp"

#include <algorithm>

#include "runner/base/environment.hpp"
#include "tests/support/project_dir.hpp"

namespace golden::suite {

// Builds the commands that run the tool inside a sandbox home, without starting them. tool_command
// runs the executable directly and honours VESK_BINARY through resolve_tool_path, while
// pipeline_command has bash feed it input and uses the default build path. Both take their
// variables from sandbox_environment, so the child sees the same home and tool names either way.
std::filesystem::path default_tool_path() {
    return project_dir() / "target" / "debug" / (std::string("vesk") + GOLDEN_EXECUTABLE_SUFFIX);
}

std::filesystem::path resolve_tool_path() {
    if (auto configured = read_environment_variable("VESK_BINARY")) return std::filesystem::path(*configured);
    return default_tool_path();
}

std::string slash_path(const std::filesystem::path& path) {
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Programs find the home directory through HOME on POSIX systems and USERPROFILE on Windows, so
// both point into the sandbox. The tool is given with forward slashes, the home paths in their
// native form.
std::vector<EnvironmentEntry> sandbox_environment(const std::filesystem::path& home,
                                                  const std::filesystem::path& tool) {
    std::string tool_text = slash_path(tool);
    return {
        {"HOME", home.string()},
        {"USERPROFILE", home.string()},
        {"ZEB_HOME", (home / ".zeb").string()},
        {"VESK", tool_text},
        {"LIVE", tool_text + " live"},
    };
}

Command tool_command(const std::filesystem::path& home) {
    std::filesystem::path tool = resolve_tool_path();
    return Command{tool.string(), {}, sandbox_environment(home, tool)};
}

std::string shell_word(std::string_view text) {
    auto literal = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("_./+-:@%,=").find(c) != std::string_view::npos;
    };
    // One character outside the set is enough to quote the whole word: /opt/my tool/vesk becomes
    // '/opt/my tool/vesk'.
    if (!text.empty() && std::all_of(text.begin(), text.end(), literal)) return std::string(text);
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

// With input {}, tool /t/vesk and arguments run x, the script is: echo '{}' | /t/vesk run x. The
// arguments go in unquoted, so the shell splits them into words, and echo ends the input with a
// newline. A pipeline's status is by default that of its last command, here the tool.
Command pipeline_command(const std::filesystem::path& home, std::string_view input_text,
                         std::string_view tool_args_text) {
    std::filesystem::path tool = default_tool_path();
    // The tool path is quoted only when the shell would otherwise split or
    // expand it; ordinary paths appear exactly as they are.
    std::string script = "echo '" + std::string(input_text) + "' | " + shell_word(slash_path(tool)) + " " +
                         std::string(tool_args_text);
    return Command{"bash", {"-c", std::move(script)}, sandbox_environment(home, tool)};
}

}  // namespace golden::suite
