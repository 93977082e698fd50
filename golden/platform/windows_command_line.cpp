// Quoting by the rules the Windows C runtime uses to split a command line:
// 2n backslashes before a quote are n backslashes and the quote opens or
// closes a quoted part; 2n+1 backslashes before a quote are n backslashes and
// a literal quote; backslashes anywhere else are literal.
#include "golden/platform/windows_command_line.hpp"

namespace golden::platform {

std::string quote_windows_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // The closing quote must not be escaped by the backslashes before it.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    std::string line;
    if (program.empty() || program.find_first_of(" \t") != std::string_view::npos) {
        line = "\"" + std::string(program) + "\"";
    } else {
        line = std::string(program);
    }
    for (const std::string& arg : args) line += " " + quote_windows_argument(arg);
    return line;
}

}  // namespace golden::platform
