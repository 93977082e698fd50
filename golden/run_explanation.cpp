// Rendering a tool run for a person who has to act on a failing golden case.
#include "golden/run_explanation.hpp"

#include "runner/base/lossy_text.hpp"
#include "golden/exit_status.hpp"
#include "golden/tool_launcher.hpp"

namespace golden::suite {

namespace {

bool is_continuation_byte(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the longest head of `bytes` within `limit` that does not end
// inside a character (ill-formed bytes count as characters of their own).
std::size_t cut_length(std::span<const std::uint8_t> bytes, std::size_t limit) {
    if (bytes.size() <= limit) return bytes.size();
    std::size_t length = limit;
    std::size_t stepped = 0;
    while (length > 0 && stepped < 3 && is_continuation_byte(bytes[length])) --length, ++stepped;
    return is_continuation_byte(bytes[length]) ? limit : length;
}

std::string stream_section(std::string_view title, std::span<const std::uint8_t> bytes, std::size_t limit) {
    std::string text =
        "  " + std::string(title) + ", " + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes");
    if (bytes.empty()) return text + ": empty\n";
    return text + ":\n" + stream_excerpt(bytes, limit);
}

}  // namespace

std::string shell_command_text(const Command& command) {
    std::string text;
    for (const EnvironmentEntry& entry : command.env) text += entry.name + "=" + shell_word(entry.value) + " ";
    text += shell_word(command.program);
    for (const std::string& arg : command.args) text += " " + shell_word(arg);
    return text;
}

std::string stream_excerpt(std::span<const std::uint8_t> bytes, std::size_t limit) {
    if (bytes.empty()) return "    empty\n";
    const std::size_t shown = cut_length(bytes, limit);
    std::string_view head(reinterpret_cast<const char*>(bytes.data()), shown);
    std::string text;
    while (!head.empty()) {
        std::size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        text += "    " + lossy_text(line) + "\n";
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 1);
    }
    if (shown < bytes.size()) {
        std::size_t left_out = bytes.size() - shown;
        text +=
            "    [... " + std::to_string(left_out) + (left_out == 1 ? " more byte" : " more bytes") + " not shown]\n";
    } else if (bytes.back() != '\n') {
        text += "    [no line feed at the end]\n";
    }
    return text;
}

std::string explain_tool_run(const Command& command, const CommandOutput& output, std::size_t limit) {
    std::string text = "GOLDEN_EXPLAIN: the tool run of this case\n";
    text += "  command: " + shell_command_text(command) + "\n";
    text += "  ended with: " + ending_text(output) + "\n";
    text += stream_section("standard output", output.stdout_bytes, limit);
    text += stream_section("standard error", output.stderr_bytes, limit);
    return text;
}

}  // namespace golden::suite
