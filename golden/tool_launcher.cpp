// Choosing the tool executable and building the commands that run it.
#include "golden/tool_launcher.hpp"

#include <algorithm>

#include "runner/base/environment.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/platform/process_text.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/cases/check.hpp"
#include "golden/project_dir.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {

std::filesystem::path default_tool_path() {
    return project_dir() / "target" / "debug" / (std::string("vesk") + GOLDEN_EXECUTABLE_SUFFIX);
}

std::filesystem::path resolve_tool_path() {
    if (auto configured = read_environment_variable("VESK_BINARY")) return path_from_utf8(*configured);
    return default_tool_path();
}

std::string slash_path(const std::filesystem::path& path) {
    std::string text = utf8_of(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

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

TimeLimitAnswer parse_time_limit(std::string_view variable, std::optional<std::string_view> value) {
    if (!value) return std::optional<std::chrono::nanoseconds>{};
    auto unusable = [&] {
        return Err{std::string(variable) + " should be a number of seconds greater than 0, such as 30 or 2.5, got `" +
                   lossy_text(*value) + "`"};
    };
    std::string_view text = *value;
    auto point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    auto digits_only = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() && fraction.empty()) return unusable();
    if (!digits_only(whole) || !digits_only(fraction)) return unusable();
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.size() > 9) return unusable();
    std::int64_t nanoseconds = 0;
    for (char c : whole) nanoseconds = nanoseconds * 10 + (c - '0');
    nanoseconds *= 1'000'000'000;
    // Digits past the ninth are below a nanosecond.
    std::int64_t scale = 100'000'000;
    for (char c : fraction.substr(0, 9)) {
        nanoseconds += (c - '0') * scale;
        scale /= 10;
    }
    if (nanoseconds == 0) return unusable();
    return std::optional<std::chrono::nanoseconds>{std::chrono::nanoseconds{nanoseconds}};
}

TimeLimitAnswer parse_tool_time_limit(std::optional<std::string_view> value) {
    return parse_time_limit("VESK_TIMEOUT", value);
}

namespace {

TimeLimitAnswer time_limit_of(const char* variable) {
    // Read as bytes: a value that is not UTF-8 is as unusable as any other
    // that is not a number, never the same as no limit.
    std::optional<std::string> value = platform::environment_value(variable);
    return parse_time_limit(variable, value ? std::optional<std::string_view>(*value) : std::nullopt);
}

// The calling thread's case clock: when its case must be done, and the limit.
struct CaseClock {
    std::chrono::steady_clock::time_point deadline;
    std::chrono::nanoseconds limit;
};
thread_local std::optional<CaseClock> case_clock;

std::optional<std::chrono::nanoseconds> time_limit_or_fail() {
    TimeLimitAnswer limit = tool_time_limit();
    if (!limit.ok()) fail(limit.error());
    return limit.value();
}

// The command's limit: VESK_TIMEOUT, or what is left of the case's limit
// when that is shorter. A case with nothing left fails here.
Command time_limited(Command command) {
    command.time_limit = time_limit_or_fail();
    if (!case_clock) return command;
    const auto left = case_clock->deadline - std::chrono::steady_clock::now();
    const std::string limit_text = "GOLDEN_CASE_TIMEOUT=" + seconds_text(case_clock->limit) + " s";
    if (left <= std::chrono::nanoseconds{0}) {
        fail("the case used up its time limit (" + limit_text + ") before `" + command_line_text(command) +
             "` could start");
    }
    if (!command.time_limit || left < *command.time_limit) {
        command.time_limit = std::chrono::duration_cast<std::chrono::nanoseconds>(left);
        command.time_limit_source = "what was left of the case's " + limit_text;
    }
    return command;
}

}  // namespace

TimeLimitAnswer tool_time_limit() { return time_limit_of("VESK_TIMEOUT"); }

TimeLimitAnswer case_time_limit() { return time_limit_of("GOLDEN_CASE_TIMEOUT"); }

void start_case_clock() {
    TimeLimitAnswer limit = case_time_limit();
    if (!limit.ok()) fail(limit.error());
    case_clock.reset();
    if (limit.value()) case_clock = CaseClock{std::chrono::steady_clock::now() + *limit.value(), *limit.value()};
}

Command tool_command(const std::filesystem::path& home) {
    std::filesystem::path tool = resolve_tool_path();
    return time_limited(Command{utf8_of(tool), {}, sandbox_environment(home, tool)});
}

Command pipeline_command(const std::filesystem::path& home, std::string_view input_text,
                         std::string_view tool_args_text) {
    std::filesystem::path tool = default_tool_path();
    // The tool path is quoted only when the shell would otherwise split or
    // expand it; ordinary paths appear exactly as they are.
    std::string script = "echo '" + std::string(input_text) + "' | " + shell_word(slash_path(tool)) + " " +
                         std::string(tool_args_text);
    return time_limited(Command{"bash", {"-c", std::move(script)}, sandbox_environment(home, tool)});
}

}  // namespace golden::suite
