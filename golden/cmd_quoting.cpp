// Quoting for cmd.exe. cmd.exe reads the line first: outside quotes it acts on
// & | < > ^ ( ) (a ^ before one of them makes it literal and is dropped), and
// every " opens or closes a quoted part, whatever backslashes come before it;
// it expands % and ! anywhere. The program then splits what is left by the C
// runtime's rules, in which \" is a literal quote.
#include "golden/cmd_quoting.hpp"

#include <algorithm>

#include "golden/platform/windows_command_line.hpp"

namespace golden::suite {

namespace {

constexpr std::string_view kCmdSpecial = "&|<>^()";

bool holds_any(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

// The argument as the C runtime reads it back, in quotes whenever it holds a
// character cmd.exe acts on.
std::string runtime_word(std::string_view word) {
    std::string quoted = platform::quote_windows_argument(word);
    if (quoted.front() != '"' && holds_any(word, kCmdSpecial)) {
        // The runtime reads the backslashes before the closing quote as
        // escapes: doubled, they stay backslashes.
        const std::size_t trailing = word.size() - (word.find_last_not_of('\\') + 1);
        quoted = "\"" + std::string(word) + std::string(trailing, '\\') + "\"";
    }
    return quoted;
}

// A ^ before each character cmd.exe acts on where cmd.exe is outside quotes.
// A quote in an argument, written \" for the runtime, still opens or closes
// cmd.exe's quoted part, and the state carries on into the next argument.
std::string cmd_escaped(std::string_view line) {
    std::string text;
    bool in_quotes = false;
    for (char c : line) {
        if (c == '"') in_quotes = !in_quotes;
        else if (!in_quotes && kCmdSpecial.find(c) != std::string_view::npos) text += '^';
        text += c;
    }
    return text;
}

}  // namespace

std::string cmd_word(std::string_view word) { return cmd_escaped(runtime_word(word)); }

std::optional<std::string> cmd_hazard(std::string_view text) {
    if (holds_any(text, "%")) return "it expands % (variable references), in quotes too";
    if (holds_any(text, "!")) return "it expands ! (variable references, with delayed expansion on), in quotes too";
    if (holds_any(text, "\r\n")) return "a line break ends its line";
    return std::nullopt;
}

ShellLine cmd_command_line(const Command& command) {
    ShellLine line;
    auto note = [&](const std::string& what, std::optional<std::string> hazard) {
        if (hazard) line.notes.push_back("cmd.exe does not take " + what + " as shown: " + *hazard);
    };
    for (const EnvironmentEntry& entry : command.env) {
        line.text += "set \"" + entry.name + "=" + entry.value + "\" && ";
        std::optional<std::string> hazard = cmd_hazard(entry.value);
        if (!hazard && holds_any(entry.value, "\"")) hazard = "a quote in it ends the quoted NAME=value of set";
        note("the value of " + entry.name, hazard);
    }
    std::string program = command.program;
    std::replace(program.begin(), program.end(), '/', '\\');
    const bool quote_program = program.empty() || holds_any(program, " \t") || holds_any(program, kCmdSpecial);
    std::string words = quote_program ? "\"" + program + "\"" : program;
    note("the program", cmd_hazard(program));
    for (std::size_t i = 0; i < command.args.size(); ++i) {
        words += " " + runtime_word(command.args[i]);
        note("argument " + std::to_string(i + 1), cmd_hazard(command.args[i]));
    }
    line.text += cmd_escaped(words);
    return line;
}

}  // namespace golden::suite
