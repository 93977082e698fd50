// TermDescription: a terminal description held as plain data (names and the
// boolean, numeric and string capability tables), and the built-in
// description used for the MSYS console.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

struct TermDescription {
    std::vector<std::string> names;
    std::map<std::string, bool, std::less<>> booleans;
    std::map<std::string, int, std::less<>> numbers;
    // Byte strings in the parameterized-string language of terminfo.
    std::map<std::string, std::string, std::less<>> strings;

    std::optional<int> number(std::string_view name) const;
    // The capability's text, or null when the description lacks it.
    const std::string* string(std::string_view name) const;
};

// The description used when the terminal database has no entry for TERM and
// the process runs in the MSYS console: eight colours, ANSI escapes.
TermDescription msys_console_description();

}  // namespace golden
