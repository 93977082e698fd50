// unified_diff: the difference between two texts as a unified diff, the form
// that `diff -u` and `git diff` print, for a person to read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runner/base/output_limit.hpp"

namespace golden::suite {

// Escape sequences that start the colour of removed lines, added lines and
// hunk headers, and the one that ends a colour; all empty for no colour.
struct DiffColours {
    std::string removed;
    std::string added;
    std::string hunk;
    std::string reset;
};

// The diff from `old_text` to `new_text` with three lines of context, headed
// "--- " + old_name and "+++ " + new_name; empty when the texts are equal.
// Lines are compared as bytes and shown as lossy text: a carriage return
// before a line feed is shown as "␍", and a last line without a line feed is
// followed by "\ No newline at end of file". A diff longer than `limit`
// bytes keeps its head and tail with a line saying how many bytes were left
// out between them.
std::string unified_diff(std::string_view old_text, std::string_view new_text, std::string_view old_name,
                         std::string_view new_name, const DiffColours& colours = {},
                         std::size_t limit = output_limit());

}  // namespace golden::suite
