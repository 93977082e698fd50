// Layout of the help text: option blocks in table order, then the fixed
// explanation paragraphs.
#include "runner/cli/help_text.hpp"

#include <algorithm>
#include <iterator>
#include <span>

namespace golden {
namespace {

// Builds the help text as one string: a usage line, a block for each option that is not hidden,
// then the explanation paragraphs. Each block starts with the option's names, and its description
// is wrapped to description_width and aligned at description_column. Together the two constants
// keep a row within 78 columns unless a single word is wider than the description.
constexpr std::size_t description_column = 24;
constexpr std::size_t description_width = 54;

using Paragraph = std::span<const std::string_view>;

constexpr std::string_view filters_paragraph[] = {
    "The FILTER string is tested against the name of all tests, and only those",
    "tests whose names contain the filter are run. Multiple filter strings may",
    "be passed, which will run all tests matching any of the filters.",
};
constexpr std::string_view threads_paragraph[] = {
    "By default, all tests are run in parallel. This can be altered with the",
    "--test-threads flag when running tests (set it to 1).",
};
constexpr std::string_view order_paragraph[] = {
    "By default, the tests are run in alphabetical order. Use --shuffle to run",
    "the tests in random order. Pass the generated \"shuffle seed\" to",
    "--shuffle-seed to run the tests in the same order again. Note that",
    "--shuffle and --shuffle-seed do not affect whether the tests are run in",
    "parallel.",
};
constexpr std::string_view capture_paragraph[] = {
    "All tests have their standard output and standard error captured by default.",
    "This can be overridden with the --no-capture flag to a value other than \"0\".",
    "Logging is not captured by default.",
};
// The markers and descriptor fields with which a suite declares its cases.
constexpr std::string_view attributes_paragraph[] = {
    "Test Attributes:",
    "",
    "    GOLDEN_CASE(name)     - A case; its function takes no arguments",
    "    GOLDEN_BENCH(name)    - A benchmark; its function takes a Bencher&",
    "    should_panic field    - Passes only by failing (and with its text, if set)",
    "    ignore field          - Runs only with --ignored or --include-ignored",
};
// Paragraphs are printed in the order of this table, so a new one shows up only once it is listed
// here.
constexpr Paragraph explanation[] = {
    filters_paragraph, threads_paragraph, order_paragraph, capture_paragraph, attributes_paragraph,
};

// What opens a block: "    -h, --help ", "        --logfile PATH" and so on.
std::string names_column(const OptionEntry& entry) {
    std::string text = "    ";
    if (entry.has_short_name()) {
        text += "-";
        text += entry.short_name;
        text += entry.has_long_name() ? ", " : " ";
    } else {
        // Four spaces stand in for "-h, ", so long names line up whether or not there is a short
        // one.
        text += "    ";
    }
    if (entry.has_long_name()) {
        text += "--";
        text += entry.long_name;
        text += " ";
    }
    text += entry.argument_hint;
    return text;
}

}  // namespace

// Fills rows greedily. Runs of spaces shrink to one, a line of nothing but spaces gives no rows,
// and a word wider than `width` gets a row to itself instead of being split.
std::vector<std::string> wrap_words(std::string_view line, std::size_t width) {
    std::vector<std::string> rows;
    std::string row;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        // After the last word find returns npos, which min turns into the end of the line.
        std::size_t end = std::min(line.find(' ', start), line.size());
        std::string_view word = line.substr(start, end - start);
        at = end;
        // The 1 is the joining space, so a row of exactly `width` characters still fits: with
        // width 9, "run tests" stays together.
        if (!row.empty() && row.size() + 1 + word.size() > width) {
            rows.push_back(std::move(row));
            // A moved-from string has unspecified contents, so it is cleared before the next word
            // goes in.
            row.clear();
        }
        if (!row.empty()) row += ' ';
        row += word;
    }
    if (!row.empty()) rows.push_back(std::move(row));
    return rows;
}

std::string option_block(const OptionEntry& entry) {
    std::string block = names_column(entry);
    // "    -h, --help " is 15 characters and gets 9 spaces. Names that fill all 24 columns or more
    // push the description to the next line, indented to the same column.
    if (block.size() < description_column) {
        block.append(description_column - block.size(), ' ');
    } else {
        block += '\n';
        block.append(description_column, ' ');
    }
    const std::string row_separator = "\n" + std::string(description_column, ' ');
    // The flag spans all description lines, not each one: only the very first row continues the
    // names, and every later row starts with the separator.
    bool first_row = true;
    for (std::string_view line : entry.description) {
        for (const std::string& row : wrap_words(line, description_width)) {
            if (!first_row) block += row_separator;
            block += row;
            first_row = false;
        }
    }
    return block;
}

std::string help_text(std::string_view program_name) {
    std::string text = "Usage: " + std::string(program_name) + " [OPTIONS] [FILTERS...]\n\nOptions:\n";
    for (const OptionEntry& entry : option_table()) {
        if (entry.hidden) continue;
        text += option_block(entry);
        text += '\n';
    }
    // The last block already ended its line, so these two newlines leave two blank lines before
    // the explanation.
    text += "\n\n";
    for (std::size_t index = 0; index < std::size(explanation); ++index) {
        // The blank line goes between paragraphs, with none before the first or after the last.
        if (index > 0) text += '\n';
        for (std::string_view line : explanation[index]) {
            text += line;
            text += '\n';
        }
    }
    return text;
}

}  // namespace golden
