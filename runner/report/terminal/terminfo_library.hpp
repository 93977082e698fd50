// The runner's only gateway to the system's terminfo library: reading a
// description from the terminal database and expanding parameterized
// capability strings. The library keeps process-wide state (the current
// terminal, the expansion buffer), so every call here runs under one lock and
// nothing it hands back points into the library's memory.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "runner/values/io_error.hpp"
#include "runner/report/terminal/term_description.hpp"

namespace golden {

// Looks up the description called `name` in the terminal database (TERMINFO,
// TERMINFO_DIRS and the system directories) and copies its standard
// capabilities. Nothing when the lookup fails for any reason; never prints.
std::optional<TermDescription> read_term_description(const std::string& name);

// Expands the capability text `value` with up to nine numeric parameters (the
// rest are 0), without the padding and delays it specifies ("$<2>"): the
// bytes to write. A capability that cannot be expanded is an InvalidData error
// whose message names `capability`.
IoResult<std::string> expand_capability(std::string_view capability, std::string_view value,
                                        std::initializer_list<int> parameters);

}  // namespace golden
