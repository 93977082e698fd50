// Choosing the tool executable and building the commands that run it.
#include "golden/tool_launcher.hpp"

#include <algorithm>

#include "runner/base/lossy_text.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/cases/check.hpp"
#include "golden/suite_profile.hpp"
#include "golden/toolkit_settings.hpp"

namespace golden::suite {

// Turns a tool's word into a command with its program, environment and time limit. sandbox_command
// fills in the first two, then with_time_limits picks the shorter of the command's own limit and
// what remains of the case's. That remainder comes from a per-thread deadline, so start_case_clock
// has to run on the same thread before the case's commands are built.
std::string slash_path(const std::filesystem::path& path) {
    std::string text = utf8_of(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

TimeLimitAnswer parse_time_limit(std::string_view variable, std::optional<std::string_view> value) {
    // An unset variable is a success holding no limit, which callers can tell apart from an
    // unusable value.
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
    // Signs, blanks and exponents fail here, as does a second point: "1.2.3" leaves "2.3" as its
    // fraction.
    if (!digits_only(whole) || !digits_only(fraction)) return unusable();
    // Leading zeros don't count towards the length check; for "000" the search gives npos, which
    // min cuts to the size, leaving nothing.
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    // Nine digits of seconds stay below 10^18 nanoseconds, which fits in 64 bits; longer numbers
    // could overflow.
    if (whole.size() > 9) return unusable();
    std::int64_t nanoseconds = 0;
    for (char c : whole) nanoseconds = nanoseconds * 10 + (c - '0');
    nanoseconds *= 1'000'000'000;
    // Digits past the ninth are below a nanosecond.
    std::int64_t scale = 100'000'000;
    // For "2.5", the 5 adds 500,000,000 to 2,000,000,000.
    for (char c : fraction.substr(0, 9)) {
        nanoseconds += (c - '0') * scale;
        scale /= 10;
    }
    // Also refuses values that only round down to zero, such as "0.0000000001".
    if (nanoseconds == 0) return unusable();
    return std::optional<std::chrono::nanoseconds>{std::chrono::nanoseconds{nanoseconds}};
}

namespace {

// The calling thread's case clock: when its case must be done, and the limit.
struct CaseClock {
    std::chrono::steady_clock::time_point deadline;
    std::chrono::nanoseconds limit;
};
thread_local std::optional<CaseClock> case_clock;

}  // namespace

void start_case_clock() {
    std::optional<std::chrono::nanoseconds> limit = toolkit_settings().time_limit("GOLDEN_CASE_TIMEOUT");
    // Without a limit, the thread's previous case would otherwise leave its deadline behind.
    case_clock.reset();
    if (limit) case_clock = CaseClock{std::chrono::steady_clock::now() + *limit, *limit};
}

// The command's limit: the variable's, or what is left of the case's limit
// when that is shorter. A case with nothing left fails here.
Command with_time_limits(Command command, std::string_view variable) {
    if (!variable.empty()) {
        command.time_limit = toolkit_settings().time_limit(variable);
        command.time_limit_source = std::string(variable);
    }
    if (!case_clock) return command;
    const auto left = case_clock->deadline - std::chrono::steady_clock::now();
    const std::string limit_text = "GOLDEN_CASE_TIMEOUT=" + seconds_text(case_clock->limit) + " s";
    if (left <= std::chrono::nanoseconds{0}) {
        fail("the case used up its time limit (" + limit_text + ") before `" + command_line_text(command) +
             "` could start");
    }
    // With a limit of 30 s and 12 s left, the command gets 12 s and the source text names the
    // case's limit.
    if (!command.time_limit || left < *command.time_limit) {
        command.time_limit = std::chrono::duration_cast<std::chrono::nanoseconds>(left);
        command.time_limit_source = "what was left of the case's " + limit_text;
    }
    return command;
}

Command sandbox_command(std::string_view word, const std::filesystem::path& home) {
    const ToolProgram* tool = described_tool(word);
    Command command{tool ? utf8_of(tool_path(*tool)) : std::string(word), {}, profile_environment(home)};
    // An undescribed word has no variable of its own, yet the case's deadline still applies.
    return with_time_limits(std::move(command), tool ? std::string_view(suite_profile().time_limit_variable) : "");
}

}  // namespace golden::suite
