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
std::size_t cut_length(const Bytes& bytes, std::size_t limit) {
    if (bytes.size() <= limit) return bytes.size();
    std::size_t length = limit;
    std::size_t stepped = 0;
    while (length > 0 && stepped < 3 && is_continuation_byte(bytes[length])) --length, ++stepped;
    return is_continuation_byte(bytes[length]) ? limit : length;
}

std::string stream_section(std::string_view title, const Bytes& bytes, std::size_t limit) {
    std::string text =
        "  " + std::string(title) + ", " + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes");
    if (bytes.empty()) return text + ": empty\n";
    return text + ":\n" + stream_excerpt(bytes, limit);
}

// "  command: ..." and a "  note: ..." line for each word the shell cannot hold.
std::string command_section(const Command& command, platform::NativeShell shell) {
    ShellLine line = shown_command(command, shell);
    std::string text = "  command: " + line.text + "\n";
    for (const std::string& note : line.notes) text += "  note: " + note + "\n";
    return text;
}

// ".COM or .EXE", ".A, .B or .C".
std::string alternatives(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

}  // namespace

std::string shell_command_text(const Command& command) {
    std::string text;
    for (const EnvironmentEntry& entry : command.env) text += entry.name + "=" + shell_word(entry.value) + " ";
    text += shell_word(command.program);
    for (const std::string& arg : command.args) text += " " + shell_word(arg);
    return text;
}

ShellLine shown_command(const Command& command, platform::NativeShell shell) {
    if (shell == platform::NativeShell::Cmd) return cmd_command_line(command);
    return ShellLine{shell_command_text(command), {}};
}

std::string stream_excerpt(const Bytes& bytes, std::size_t limit) {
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
    return explain_tool_run(command, output, platform::native_shell(), limit);
}

std::string explain_tool_run(const Command& command, const CommandOutput& output, platform::NativeShell shell,
                             std::size_t limit) {
    std::string text = "GOLDEN_EXPLAIN: the tool run of this case\n";
    text += command_section(command, shell);
    text += "  ended with: " + ending_text(output) + "\n";
    text += stream_section("standard output", output.stdout_bytes, limit);
    text += stream_section("standard error", output.stderr_bytes, limit);
    return text;
}

std::string explain_program_not_found(const Command& command, platform::NativeShell shell,
                                      const std::optional<platform::ProgramSearch>& search) {
    std::string text = "GOLDEN_EXPLAIN: the tool of this case could not be started: its program was not found\n";
    text += command_section(command, shell);
    if (!search) return text + "  `" + command.program + "` names a path, which was taken as it is, without a search\n";
    text += "  `" + command.program + "` was looked for in each directory of " + search->source;
    if (!search->extensions.empty()) text += ", as it is and with " + alternatives(search->extensions);
    if (search->directories.empty()) return text + ", which names no directory\n";
    text += ", and is in none of them:\n";
    for (const std::string& dir : search->directories) {
        text += "    " + (dir.empty() ? std::string("(empty: the current directory)") : dir) + "\n";
    }
    return text;
}

}  // namespace golden::suite
