// The help text of the command line, laid out from the option table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/cli/option_table.hpp"

namespace golden {

// The whole help text: usage line, one block per shown option, the
// explanation paragraphs and the markers of the suite's source.
std::string help_text(std::string_view program_name);

// One option's block without its final line break: names and argument hint in
// the first 24 columns, the description wrapped to 54 characters beside them.
std::string option_block(const OptionEntry& entry);

// The words of `line` joined with single blanks into rows of at most `width`
// characters; a longer word stands on a row of its own. No words, no rows.
std::vector<std::string> wrap_words(std::string_view line, std::size_t width);

}  // namespace golden
