// Cases of the tools that read files or their standard input: cat, sort, wc.
#include <golden/runner/cases/case_markers.hpp>

#include "cli_tools.hpp"

namespace examples {

GOLDEN_CASE(cat_copies_its_input) { check_against_golden_files("cat_input", tool("cat", {}, "line one\nline two\n")); }

GOLDEN_CASE(cat_of_a_missing_file_fails) {
    check_against_golden_files("cat_missing_file", tool("cat", {"/nonexistent/golden-example"}));
}

GOLDEN_CASE(sort_orders_lines) { check_against_golden_files("sort_lines", tool("sort", {}, "pear\napple\nfig\n")); }

GOLDEN_CASE(sort_numbers_largest_first) {
    check_against_golden_files("sort_numbers", tool("sort", {"-n", "-r"}, "10\n9\n100\n"));
}

GOLDEN_CASE(wc_counts_lines_words_and_bytes) {
    check_against_golden_files("wc_counts", tool("wc", {"-l", "-w", "-c"}, "one two\nthree\n"));
}

}  // namespace examples
