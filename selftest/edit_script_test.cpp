// The one edit-script routine under the unified diff and the case files: a
// shortest script under the caller's equality rule, and bounded work.
#include "golden/edit_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace golden::suite {
namespace {

// Replays the script: each kept pair must be equal under the rule, and the
// runs must cover both sequences in order. Returns the number of edits.
std::size_t checked_edits(const EditScript& script, std::size_t old_count, std::size_t new_count,
                          const LinesEqual& same) {
    std::size_t old_at = 0;
    std::size_t new_at = 0;
    std::size_t edits = 0;
    for (const EditRun& run : script.runs) {
        EXPECT_EQ(run.old_line, old_at);
        EXPECT_EQ(run.new_line, new_at);
        EXPECT_GT(run.count, 0u);
        for (std::size_t k = 0; k < run.count && run.edit == Edit::Keep; ++k) {
            EXPECT_TRUE(same(old_at + k, new_at + k)) << old_at + k << " kept with " << new_at + k;
        }
        if (run.edit != Edit::Add) old_at += run.count;
        if (run.edit != Edit::Remove) new_at += run.count;
        if (run.edit != Edit::Keep) edits += run.count;
    }
    EXPECT_EQ(old_at, old_count);
    EXPECT_EQ(new_at, new_count);
    return edits;
}

struct ScriptRow {
    std::string old_text;  // a character per line
    std::string new_text;
    std::size_t edits;     // of a shortest script
};

TEST(EditScript, FindsAShortestScriptUnderTheRule) {
    const std::vector<ScriptRow> rows = {
        {"", "", 0},          {"abc", "abc", 0},     {"", "abc", 3},          {"abc", "", 3},
        {"abcabba", "cbabac", 5}, {"axc", "ayc", 2}, {"abcd", "bcda", 2}, {"aaaa", "aa", 2},
    };
    for (const ScriptRow& row : rows) {
        const LinesEqual same = [&](std::size_t i, std::size_t j) { return row.old_text[i] == row.new_text[j]; };
        const EditScript script = edit_script(row.old_text.size(), row.new_text.size(), same);
        EXPECT_FALSE(script.bounded) << row.old_text << " -> " << row.new_text;
        EXPECT_EQ(checked_edits(script, row.old_text.size(), row.new_text.size(), same), row.edits)
            << row.old_text << " -> " << row.new_text;
    }
    // The rule need not be equality: '?' in the old sequence matches any line.
    const std::string pattern = "a?c";
    const std::string text = "abc";
    const LinesEqual wild = [&](std::size_t i, std::size_t j) { return pattern[i] == '?' || pattern[i] == text[j]; };
    EXPECT_EQ(checked_edits(edit_script(3, 3, wild), 3, 3, wild), 0u);
}

TEST(EditScript, PastItsBoundItReplacesTheMiddleWholeAndSaysSo) {
    // Every line differs: a shortest script would need 2n edits.
    const std::size_t n = 5000;
    const LinesEqual never = [](std::size_t, std::size_t) { return false; };
    const EditScript script = edit_script(n, n, never);
    EXPECT_TRUE(script.bounded);
    EXPECT_EQ(checked_edits(script, n, n, never), 2 * n);
    ASSERT_EQ(script.runs.size(), 2u);

    // A common head and tail stay kept around the replaced middle.
    const LinesEqual ends = [&](std::size_t i, std::size_t j) { return i == j && (i < 3 || i >= n - 2); };
    const EditScript kept_ends = edit_script(n, n, ends);
    EXPECT_TRUE(kept_ends.bounded);
    EXPECT_EQ(checked_edits(kept_ends, n, n, ends), 2 * (n - 5));
    EXPECT_EQ(kept_ends.runs.front().count, 3u);
    EXPECT_EQ(kept_ends.runs.back().count, 2u);

    // Lines equal at the same place in the middle are still kept.
    const LinesEqual block = [&](std::size_t i, std::size_t j) { return i == j && i >= 2000 && i < 2100; };
    const EditScript by_place = edit_script(n, n, block);
    EXPECT_TRUE(by_place.bounded);
    EXPECT_EQ(checked_edits(by_place, n, n, block), 2 * (n - 100));
    ASSERT_EQ(by_place.runs.size(), 5u);
    EXPECT_EQ(by_place.runs[2].edit, Edit::Keep);
    EXPECT_EQ(by_place.runs[2].old_line, 2000u);
    EXPECT_EQ(by_place.runs[2].count, 100u);

    // The bound on comparisons holds too: with a budget of 50 the search
    // stops, with the default it finds the shortest script.
    const LinesEqual shifted = [](std::size_t i, std::size_t j) { return i + 1 == j; };
    const EditScript counted = edit_script(200, 200, shifted, EditBounds{1000, 50});
    EXPECT_TRUE(counted.bounded);
    EXPECT_EQ(checked_edits(counted, 200, 200, shifted), 400u);
    const EditScript whole = edit_script(200, 200, shifted);
    EXPECT_FALSE(whole.bounded);
    EXPECT_EQ(checked_edits(whole, 200, 200, shifted), 2u);
}

}  // namespace
}  // namespace golden::suite
