// The unified diff that explain and approve show: hunks and their headers,
// context, line ends, lossy text and colours, as a table of text pairs.
#include "golden/unified_diff.hpp"

#include <gtest/gtest.h>

namespace golden::suite {
namespace {

struct DiffCase {
    const char* title;
    std::string old_text;
    std::string new_text;
    std::string expected;  // after the two header lines
};

std::string numbered_lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

const DiffCase diff_cases[] = {
    {"one word changed in the middle keeps three lines of context", numbered_lines(1, 10),
     numbered_lines(1, 4) + "line FIVE\n" + numbered_lines(6, 10),
     "@@ -2,7 +2,7 @@\n line 2\n line 3\n line 4\n-line 5\n+line FIVE\n line 6\n line 7\n line 8\n"},
    {"a line added to an empty text", "", "hello\n", "@@ -0,0 +1 @@\n+hello\n"},
    {"all lines removed", "a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
    {"a missing final line feed is a difference and is marked", "a\nb\n", "a\nb",
     "@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
    {"a carriage return is shown", "a\n", "a\r\n", "@@ -1 +1 @@\n-a\n+a\u240D\n"},
    {"ill-formed bytes are shown as replacement characters", "ok\n", "o\xFFk\n", "@@ -1 +1 @@\n-ok\n+o\uFFFDk\n"},
    {"changes six kept lines apart share one hunk", numbered_lines(1, 8),
     "line ONE\n" + numbered_lines(2, 7) + "line EIGHT\n",
     "@@ -1,8 +1,8 @@\n-line 1\n+line ONE\n line 2\n line 3\n line 4\n line 5\n line 6\n line 7\n"
     "-line 8\n+line EIGHT\n"},
    {"changes seven kept lines apart get a hunk each", numbered_lines(1, 9),
     "line ONE\n" + numbered_lines(2, 8) + "line NINE\n",
     "@@ -1,4 +1,4 @@\n-line 1\n+line ONE\n line 2\n line 3\n line 4\n"
     "@@ -6,4 +6,4 @@\n line 6\n line 7\n line 8\n-line 9\n+line NINE\n"},
    {"an insertion between kept lines", "a\nb\nc\n", "a\nb\nnew\nc\n", "@@ -1,3 +1,4 @@\n a\n b\n+new\n c\n"},
    {"a moved line is one removal and one addition", "a\nb\nc\nd\n", "b\nc\nd\na\n",
     "@@ -1,4 +1,4 @@\n-a\n b\n c\n d\n+a\n"},
};

TEST(UnifiedDiff, ShowsEachDifferenceOfTheTable) {
    for (const DiffCase& c : diff_cases) {
        EXPECT_EQ(unified_diff(c.old_text, c.new_text, "old", "new"), "--- old\n+++ new\n" + c.expected) << c.title;
    }
}

TEST(UnifiedDiff, EqualTextsGiveNothing) {
    EXPECT_EQ(unified_diff("", "", "old", "new"), "");
    EXPECT_EQ(unified_diff("same\n", "same\n", "old", "new"), "");
}

TEST(UnifiedDiff, ColoursWrapRemovedAndAddedLinesAndHunkHeadersOnly) {
    DiffColours colours{"<R>", "<G>", "<C>", "<0>"};
    EXPECT_EQ(unified_diff("a\nb\n", "a\nc\n", "old", "new", colours),
              "--- old\n+++ new\n<C>@@ -1,2 +1,2 @@<0>\n a\n<R>-b<0>\n<G>+c<0>\n");
}

TEST(UnifiedDiff, AVeryDifferentLongTextIsStillAValidDiff) {
    // Beyond the search's bound lines are paired by place; here every pair
    // differs, so the middle is shown removed whole and added whole.
    std::string old_text;
    std::string new_text;
    for (int i = 0; i < 3000; ++i) {
        old_text += "old " + std::to_string(i) + "\n";
        new_text += "new " + std::to_string(i) + "\n";
    }
    std::string diff = unified_diff("same\n" + old_text, "same\n" + new_text, "old", "new");
    EXPECT_TRUE(diff.starts_with("--- old\n+++ new\n@@ -1,3001 +1,3001 @@\n same\n-old 0\n")) << diff.substr(0, 80);
    EXPECT_TRUE(diff.ends_with("+new 2999\n"));
}

TEST(UnifiedDiff, PastTheBoundLinesThatKeepTheirPlaceStayContext) {
    // A changed first line and 2000 lines added at the end: more edits than
    // the search takes, so lines are paired by place and only the changes show.
    std::string old_text;
    for (int i = 0; i < 3000; ++i) old_text += "line " + std::to_string(i) + "\n";
    std::string new_text = "LINE 0\n" + old_text.substr(old_text.find('\n') + 1);
    for (int i = 0; i < 2000; ++i) new_text += "extra " + std::to_string(i) + "\n";
    const std::string diff = unified_diff(old_text, new_text, "old", "new");
    EXPECT_TRUE(diff.starts_with("--- old\n+++ new\n@@ -1,4 +1,4 @@\n-line 0\n+LINE 0\n line 1\n line 2\n line 3\n"
                                 "@@ -2998,3 +2998,2003 @@\n line 2997\n line 2998\n line 2999\n+extra 0\n"))
        << diff.substr(0, 300);
}

}  // namespace
}  // namespace golden::suite
