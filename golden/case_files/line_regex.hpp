// A regular expression of a case file's " (re)" line, compiled once when the
// file is read and matched against whole output lines. Built on PCRE2 where
// the build has it (GOLDEN_HAVE_PCRE2); elsewhere every expression is
// refused with a message saying so.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runner/values/result.hpp"

namespace golden::case_files {

struct LineRegex;

// Whether this build matches regular expressions at all.
[[nodiscard]] bool regex_supported();

// The expression compiled to match a whole line (anchored at both ends),
// UTF-8 aware where the line is UTF-8; an error names what is wrong and where.
[[nodiscard]] Result<std::shared_ptr<const LineRegex>, std::string> compile_line_regex(std::string_view expression);

// Whether the whole of `text` matches. A line the library cannot match (it
// runs out of its match limit) does not match.
[[nodiscard]] bool regex_matches(const LineRegex& regex, std::string_view text);

}  // namespace golden::case_files
