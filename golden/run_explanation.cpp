// Rendering a tool run for a person who has to act on a failing golden case.
#include "golden/run_explanation.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "golden/toolkit_settings.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/base/output_limit.hpp"
#include "golden/exit_status.hpp"
#include "golden/suite_profile.hpp"
#include "golden/tool_launcher.hpp"

namespace golden::suite {

namespace {

// Each line of `text` indented by four blanks; a last line without a line
// feed is ended with one.
void append_indented_lines(std::string_view text, std::string& out) {
    // A final line feed ends its line without starting another: "a\n" gives one line, "a\n\n"
    // gives two, the second holding only the indent.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        out += "    " + lossy_text(text.substr(0, end)) + "\n";
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string stream_section(std::string_view title, std::span<const std::uint8_t> bytes, std::size_t limit) {
    // The size is that of the whole stream, even when the excerpt below leaves bytes out.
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
        // The separator goes before each word but the first, so a single word stands alone, two
        // are joined by " or " only, and an empty list gives an empty string.
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

}  // namespace

std::size_t excerpt_limit() { return std::min(kExcerptLimit, output_limit()); }

std::string shell_command_text(const Command& command) {
    std::string text;
    // Pasted into a terminal, the line starts where the command started and
    // is given its input, rather than waiting for the terminal's.
    if (!command.working_directory.empty()) text += "cd " + shell_word(command.working_directory) + " && ";
    // The input is an argument of printf, not its format, so percent signs and backslashes in it
    // stay literal and no line feed is added. The pipe binds tighter than &&, so the whole
    // pipeline runs after the cd.
    if (!command.input.empty()) text += "printf '%s' " + shell_word(command.input) + " | ";
    // These come after the pipe so that they reach the program rather than printf. The name stays
    // outside the quoting because a shell takes NAME=value as an assignment only when the name is
    // unquoted.
    for (const EnvironmentEntry& entry : command.env) text += entry.name + "=" + shell_word(entry.value) + " ";
    text += shell_word(command.program);
    for (const std::string& arg : command.args) text += " " + shell_word(arg);
    return text;
}

ShellLine shown_command(const Command& command, platform::NativeShell shell) {
    if (shell == platform::NativeShell::Cmd) {
        ShellLine line = cmd_command_line(command);
        // Plain cd in cmd.exe does not switch to another drive; /d makes it do so.
        if (!command.working_directory.empty()) line.text = "cd /d \"" + command.working_directory + "\" && " + line.text;
        // cmd.exe has no way to write arbitrary bytes into a pipe on one line.
        if (!command.input.empty()) {
            line.notes.push_back("the command reads " + std::to_string(command.input.size()) +
                                 " bytes of standard input, which this line does not give it: type them, then "
                                 "Ctrl+Z and Enter");
        }
        return line;
    }
    return ShellLine{shell_command_text(command), {}};
}

std::string stream_excerpt(std::span<const std::uint8_t> bytes, std::size_t limit) {
    if (bytes.empty()) return "    empty\n";
    const Excerpt excerpt = excerpt_of(bytes_text(bytes), limit);
    std::string text;
    append_indented_lines(excerpt.head, text);
    // With nothing left out only the head is printed, so it has to hold the whole text. Otherwise
    // a head cut in mid-line is ended by append_indented_lines, which keeps the left-out notice on
    // a line of its own.
    if (excerpt.left_out != 0) {
        text += "    " + left_out_text(excerpt.left_out) + "\n";
        append_indented_lines(excerpt.tail, text);
    }
    // Looks at the original bytes, because the indented text ends in a line feed either way;
    // without this note "a" and "a\n" would read the same.
    if (bytes.back() != '\n') text += "    [no line feed at the end]\n";
    return text;
}

namespace {

// Where the program of a command came from, as a clause after its path.
std::string program_origin(const Command& command) {
    // Each clause opens and closes with a comma so that a defect can follow it directly, as in
    // "/x/vesk, named by VESK_BINARY, does not exist".
    if (command.program.find_first_of("/\\") == std::string::npos) return ", looked up on the search path PATH,";
    for (const ToolProgram& tool : suite_profile().tools) {
        if (tool.path_variable.empty()) continue;
        std::optional<std::string> configured = toolkit_settings().tool_path_named_by(tool.path_variable);
        if (configured && *configured == command.program) return ", named by " + tool.path_variable + ",";
    }
    // A second pass, so that a match with any tool's path variable comes before a match with a
    // default path: a variable set to the default path is still reported as the source. The
    // comparison is on text, so another spelling of the same path gets no clause.
    for (const ToolProgram& tool : suite_profile().tools) {
        if (command.program == utf8_of(default_path_of(tool))) return ", the default tool path,";
    }
    return "";
}

// What the file system says is wrong with the program's path; empty when
// nothing is visibly wrong.
std::string program_defect(const std::string& program) {
    if (program.empty()) return " is empty";
    // A bare name is left to the search path; examining it here would test the current directory
    // instead.
    if (program.find_first_of("/\\") == std::string::npos) return "";
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::file_status status = fs::status(path_from_utf8(program), code);
    // Tested before the error code, which may also be set for a missing path and would turn the
    // answer into "cannot be examined".
    if (status.type() == fs::file_type::not_found) return " does not exist";
    if (code) return " cannot be examined: " + code.message();
    if (fs::is_directory(status)) return " is a directory";
    if (!fs::is_regular_file(status)) return " is not a regular file";
    constexpr fs::perms kAnyExecute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // One execute bit of any class is enough: mode 0644 is reported, 0744 is not, even if the
    // current user is not the owner. An empty result therefore does not prove that this user may
    // run the file.
    if ((status.permissions() & kAnyExecute) == fs::perms::none) return " has no execute permission";
    return "";
}

}  // namespace

std::string explain_run_failure(const Command& command, const IoError& error,
                                const std::optional<std::string>& project_advice) {
    // The advice brings its own line feed, so the heading starts on a fresh line whether or not
    // there is advice.
    std::string text = project_advice.value_or("") + "GOLDEN_EXPLAIN: the tool could not be run: " + describe(error) + "\n";
    text += command_section(command, platform::native_shell());
    std::string defect = program_defect(command.program);
    std::string origin = program_origin(command);
    if (defect.empty() && !origin.empty()) origin.pop_back();  // no clause follows: no closing comma
    text += "  program: " + command.program + origin + defect + "\n";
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
    // The limit applies to each stream separately, so a long standard output takes nothing from
    // the room for standard error.
    text += stream_section("standard output", output.stdout_bytes, limit);
    text += stream_section("standard error", output.stderr_bytes, limit);
    return text;
}

std::string explain_program_not_found(const Command& command, platform::NativeShell shell,
                                      const std::optional<platform::ProgramSearch>& search,
                                      const std::optional<std::string>& project_advice) {
    std::string text = project_advice.value_or("") +
                       "GOLDEN_EXPLAIN: the tool of this case could not be started: its program was not found\n";
    text += command_section(command, shell);
    // No search means the program was given as a path, so there are no directories to list and the
    // text ends here.
    if (!search) return text + "  `" + command.program + "` names a path, which was taken as it is, without a search\n";
    text += "  `" + command.program + "` was looked for in each directory of " + search->source;
    if (!search->extensions.empty()) text += ", as it is and with " + alternatives(search->extensions);
    // Has to come before the list is announced, or the text would end in "none of them:" with
    // nothing after it.
    if (search->directories.empty()) return text + ", which names no directory\n";
    text += ", and is in none of them:\n";
    for (const std::string& dir : search->directories) {
        // An empty entry would otherwise print as a blank line, hiding that the current directory
        // was one of the places searched.
        text += "    " + (dir.empty() ? std::string("(empty: the current directory)") : dir) + "\n";
    }
    return text;
}

}  // namespace golden::suite
