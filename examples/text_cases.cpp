// Cases of the tools that print their arguments: echo and printf.
#include <golden/runner/cases/case_markers.hpp>

#include "cli_tools.hpp"

namespace examples {

GOLDEN_CASE(echo_joins_its_words) {
    // Each word is a separate argument, so echo itself supplies the blanks between them.
    check_against_golden_files("echo_words", tool("echo", {"hello", "golden", "world"}));
}

GOLDEN_CASE(echo_without_a_line_feed) {
    check_against_golden_files("echo_no_line_feed", tool("echo", {"-n", "no line feed"}));
}

GOLDEN_CASE(printf_reuses_its_format) {
    // Two fields, four arguments: the format runs twice, giving `apple |  3` and `pear  | 12`.
    check_against_golden_files("printf_table", tool("printf", {"%-6s|%3d\n", "apple", "3", "pear", "12"}));
}

GOLDEN_CASE(printf_refuses_a_number_that_is_not_one) {
    // Standard error is not compared, so the message's wording may vary.
    check_against_golden_files("printf_not_a_number", tool("printf", {"%d\n", "twelve"}));
}

}  // namespace examples
