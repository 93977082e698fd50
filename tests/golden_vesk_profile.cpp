// golden_vesk's profile and the commands that run vesk.
#include "tests/golden_vesk_profile.hpp"

#include <utility>

#include "runner/base/json_escape.hpp"
#include "runner/values/utf8_path.hpp"
#include "golden/project_dir.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/tool_launcher.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {

// Describes the tool once, in vesk_tool, and derives from it the suite's profile, the tool's paths
// and the commands the cases run. Both command builders take their variables from
// sandbox_environment and their limit from the same time limit variable, so a direct run and a
// pipeline differ only in how the tool is started and which build is chosen.
ToolProgram vesk_tool() {
    return ToolProgram{"vesk", std::filesystem::path("target") / "debug" / (std::string("vesk") + GOLDEN_EXECUTABLE_SUFFIX),
                       std::string(kToolBinaryVariable)};
}

SuiteProfile vesk_profile() {
    SuiteProfile profile;
    profile.project_dir = path_from_utf8(GOLDEN_PROJECT_DIR);
    profile.tools = {vesk_tool()};
    // The tool is resolved when the environment is asked for, not when the profile is built: main
    // installs the profile before it has read the toolkit's settings.
    profile.environment = [](const std::filesystem::path& home) {
        return sandbox_environment(home, resolve_tool_path());
    };
    profile.prepare_home = prepare_vesk_home;
    profile.time_limit_variable = std::string(kToolTimeLimitVariable);
    profile.golden_dir = std::filesystem::path("tests") / "golden" / "vesk";
    profile.suite_command = "target/debug/golden_vesk";
    return profile;
}

std::filesystem::path default_tool_path() { return default_path_of(vesk_tool()); }

std::filesystem::path resolve_tool_path() { return tool_path(vesk_tool()); }

std::vector<EnvironmentEntry> sandbox_environment(const std::filesystem::path& home,
                                                  const std::filesystem::path& tool) {
    std::string tool_text = slash_path(tool);
    return {
        {"HOME", utf8_of(home)},
        {"USERPROFILE", utf8_of(home)},
        {"ZEB_HOME", utf8_of(home / ".zeb")},
        {"VESK", tool_text},
        {"LIVE", tool_text + " live"},
    };
}

// For /t/vesk the result is {"env":{"VESK":"/t/vesk","LIVE":"/t/vesk live"},"hooks":{}}.
std::string host_settings_text(std::string_view tool_text) {
    // Escaping keeps the file valid JSON for any path; ordinary paths are unchanged.
    std::string tool = json_escape(tool_text);
    return R"({"env":{"VESK":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})";
}

IoStatus prepare_vesk_home(const std::filesystem::path& home) {
    return write_sandbox_file(home / ".claude" / "settings.json", host_settings_text(slash_path(default_tool_path())));
}

Command tool_command(const std::filesystem::path& home) {
    // Resolved once, so the program started and the one VESK and LIVE name are the same.
    std::filesystem::path tool = resolve_tool_path();
    return with_time_limits(Command{utf8_of(tool), {}, sandbox_environment(home, tool)}, kToolTimeLimitVariable);
}

// The input stands between single quotes as it is, so it must not contain one; the tool's
// arguments are left for the shell to split. echo adds a newline to the input, and the exit code
// is that of the tool, the last command of the pipeline.
Command pipeline_command(const std::filesystem::path& home, std::string_view input_text,
                         std::string_view tool_args_text) {
    std::filesystem::path tool = default_tool_path();
    // The tool path is quoted only when the shell would otherwise split or
    // expand it; ordinary paths appear exactly as they are.
    std::string script = "echo '" + std::string(input_text) + "' | " + shell_word(slash_path(tool)) + " " +
                         std::string(tool_args_text);
    return with_time_limits(Command{"bash", {"-c", std::move(script)}, sandbox_environment(home, tool)},
                            kToolTimeLimitVariable);
}

}  // namespace golden::suite
