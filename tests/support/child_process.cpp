// The portable side of running a child: how a command and a duration are
// shown in messages.
#include "tests/support/child_process.hpp"

#include <algorithm>

#include "runner/base/lossy_text.hpp"

namespace golden::suite {

// Turns a command, a duration and captured output into readable message text. timed_out_message
// ties the pieces together: command_line_text passes the program and its arguments through
// shell_word, seconds_text formats the limit, and both streams go through lossy_text. Nothing here
// starts a process or keeps state.
std::string shell_word(std::string_view text) {
    auto literal = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("_./+-:@%,=").find(c) != std::string_view::npos;
    };
    // An empty word has to be quoted, since without the quotes it would vanish from the line.
    if (!text.empty() && std::all_of(text.begin(), text.end(), literal)) return std::string(text);
    std::string quoted = "'";
    for (char c : text) {
        // A single-quoted string cannot contain a single quote, so the quoting is closed, an
        // escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string command_line_text(const Command& command) {
    std::string text = shell_word(command.program);
    for (const std::string& arg : command.args) text += " " + shell_word(arg);
    return text;
}

std::string seconds_text(std::chrono::nanoseconds duration) {
    auto count = duration.count();
    std::string text = std::to_string(count / 1'000'000'000);
    auto fraction = count % 1'000'000'000;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // The zeros lost by to_string are put back: 1'050'000'000 ns leaves the fraction
        // 50'000'000, padded to 050000000 and trimmed to 05, which gives 1.05.
        digits.insert(0, 9 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

std::string timed_out_message(const Command& command, std::string_view stdout_text, std::string_view stderr_text) {
    std::string message = "`" + command_line_text(command) + "` timed out after " +
                          seconds_text(command.time_limit.value_or(std::chrono::nanoseconds{0})) +
                          " s (" + command.time_limit_source + ") and was ended";
    message += "; its standard output so far:\n" + lossy_text(stdout_text);
    message += "\nits standard error so far:\n" + lossy_text(stderr_text);
    return message;
}

}  // namespace golden::suite
