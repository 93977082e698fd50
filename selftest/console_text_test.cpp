// The shared texts of the console report: time rounding, benchmark figures,
// header, labels, sections, summary counts and listing lines.
#include <gtest/gtest.h>

#include "selftest/case_table_fixture.hpp"
#include "runner/report/console_text.hpp"

namespace golden {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(ConsoleText, CaseTimesHaveThreeDecimalsRoundedFromTheExactValue) {
    struct Row {
        Nanoseconds time;
        const char* text;
    };
    const Row rows[] = {
        {milliseconds(42), "0.042s"},
        {milliseconds(153), "0.153s"},
        {Nanoseconds(0), "0.000s"},
        {seconds(1) + nanoseconds(5), "1.000s"},
        {seconds(61) + milliseconds(20), "61.020s"},
        // Exact binary halves go to the even digit.
        {nanoseconds(62'500'000), "0.062s"},
        {nanoseconds(187'500'000), "0.188s"},
        // 0.0005 is stored a little above the half, so it rounds up.
        {nanoseconds(500'000), "0.001s"},
        {nanoseconds(1'499'999), "0.001s"},
    };
    for (const auto& row : rows) EXPECT_EQ(case_time_text(row.time), row.text) << row.time.count();
}

// Same rounding as case times, with one digit fewer. Integer arithmetic that rounds halves up
// would break two rows: 125 ms would give 0.13s and 15 ms would give 0.02s. Long runs stay in
// seconds without thousands commas.
TEST(ConsoleText, RunTimesHaveTwoDecimalsRoundedFromTheExactValue) {
    struct Row {
        Nanoseconds time;
        const char* text;
    };
    const Row rows[] = {
        {milliseconds(1070), "1.07s"},
        {Nanoseconds(0), "0.00s"},
        {milliseconds(125), "0.12s"},  // exact half, even digit down
        {milliseconds(375), "0.38s"},  // exact half, even digit up
        {milliseconds(5), "0.01s"},    // stored above the half
        {milliseconds(15), "0.01s"},   // stored below the half
        {seconds(3600), "3600.00s"},
    };
    for (const auto& row : rows) EXPECT_EQ(run_time_text(row.time), row.text) << row.time.count();
}

TEST(ConsoleText, FiguresAreWrittenInThousandsGroups) {
    struct Row {
        double value;
        const char* text;
    };
    // Groups after the first keep their zeros, so 1002003.04 is "1,002,003.04" and not "1,2,3.04".
    // Below 1000 no comma appears, and two decimals are written even for 0.
    const Row rows[] = {
        {1234567.89, "1,234,567.89"},
        {1005.2, "1,005.20"},
        {12.3, "12.30"},
        {0, "0.00"},
        {999.5, "999.50"},
        {1000, "1,000.00"},
        {1000000, "1,000,000.00"},
        {1000000005.25, "1,000,000,005.25"},
        {12345678901.5, "12,345,678,901.50"},
        {1002003.04, "1,002,003.04"},
    };
    for (const auto& row : rows) EXPECT_EQ(grouped_figure(row.value), row.text) << row.value;
}

// The median is padded on the left to 14 characters: "1,234,567.89" has 12 and gets two spaces,
// "12.30" has 5 and gets nine. The spread in brackets is max minus min, here 112.3 - 100, and is
// not padded.
TEST(ConsoleText, BenchFiguresRightAlignTheMedian) {
    BenchSummary summary;
    summary.median = 1234567.89;
    summary.min = 100;
    summary.max = 112.3;
    EXPECT_EQ(bench_figures(summary), "  1,234,567.89 ns/iter (+/- 12.30)");
    summary.mb_per_second = 150;
    EXPECT_EQ(bench_figures(summary), "  1,234,567.89 ns/iter (+/- 12.30) = 150 MB/s");
    summary.median = 12.3;
    // A throughput of zero drops the whole "= ... MB/s" part instead of printing 0.
    summary.mb_per_second = 0;
    EXPECT_EQ(bench_figures(summary), "         12.30 ns/iter (+/- 12.30)");
    // A median wider than the field is not cut.
    summary.median = 12345678901.5;
    EXPECT_EQ(bench_figures(summary), "12,345,678,901.50 ns/iter (+/- 12.30)");
}

// The singular is used for exactly 1, so 0 takes the plural.
TEST(ConsoleText, HeaderCountsTestsAndNamesTheSeed) {
    EXPECT_EQ(header_line(1, std::nullopt), "\nrunning 1 test\n");
    EXPECT_EQ(header_line(0, std::nullopt), "\nrunning 0 tests\n");
    EXPECT_EQ(header_line(9, std::nullopt), "\nrunning 9 tests\n");
    // The largest 64-bit value must print in full, which a signed or floating-point conversion
    // would spoil.
    EXPECT_EQ(header_line(9, 18446744073709551615ull),
              "\nrunning 9 tests (shuffle seed: 18446744073709551615)\n");
    // Seed 0 is a real seed and is shown. The note is left out when there is no seed at all.
    EXPECT_EQ(header_line(2, 0), "\nrunning 2 tests (shuffle seed: 0)\n");
}

// Builds a case with the defaults most tests want: no padding, no expected panic, not ignored.
MarkedDescriptor marked(std::string name, PaddingMark padding = PaddingMark::None, bool should_panic = false,
                        bool marked_ignored = false) {
    CaseDescriptor desc;
    desc.name = std::move(name);
    // The mode that also expects a text is used, yet the labels below show plain "should panic"
    // without it.
    if (should_panic) desc.should_panic.mode = PanicExpectation::ExpectedWithText;
    desc.ignore = marked_ignored;
    return fixture::marked(std::move(desc), padding);
}

TEST(ConsoleText, LabelsPadOnlyMarkedNamesAndShowTheMode) {
    // The width of 20 has no effect here, because this name carries no padding mark.
    EXPECT_EQ(case_label(marked("golden_setup"), 20), "test golden_setup ... ");
    // Seven characters are filled up to 10 with three spaces. The next two names are at and past
    // the width, and neither is cut.
    EXPECT_EQ(case_label(marked("bench_a", PaddingMark::PadRight), 10), "test bench_a    ... ");
    EXPECT_EQ(case_label(marked("bench_long", PaddingMark::PadRight), 10), "test bench_long ... ");
    EXPECT_EQ(case_label(marked("bench_longer", PaddingMark::PadRight), 10), "test bench_longer ... ");

    auto panics = marked("golden_panics", PaddingMark::None, true);
    EXPECT_EQ(case_label(panics, 0), "test golden_panics - should panic ... ");
    // Whether the run reports the case ignored decides, not the table's
    // mark: an ignored case run because it was asked for shows its mode.
    auto ignored = marked("golden_panics", PaddingMark::None, true, true);
    EXPECT_EQ(case_label(ignored, 0), "test golden_panics ... ");
    // This flag is the single difference between the two labels, so it alone brings the mode back.
    ignored.ignore = false;
    EXPECT_EQ(case_label(ignored, 0), "test golden_panics - should panic ... ");
}

// Ends with a newline, unlike a case label, which leaves its line open after "... ".
TEST(ConsoleText, TimeoutLine) {
    EXPECT_EQ(timeout_line("golden_setup"), "test golden_setup has been running for over 60 seconds\n");
}

CapturedEntry entry(std::string name, std::string output) { return {marked(std::move(name)), std::move(output)}; }

// Blocks come as z then a, but the name list is a, quiet, z. The silent case gets no block and is
// still listed. One newline follows each output whether or not it ends in one, so "z said\n"
// leaves a blank line and "a said" does not.
TEST(ConsoleText, SectionKeepsBlocksInArrivalOrderAndSortsNames) {
    const std::vector<CapturedEntry> entries = {
        entry("golden_z", "z said\n"),
        entry("golden_quiet", ""),
        entry("golden_a", "a said"),
    };
    EXPECT_EQ(section_text("failures", entries),
              "\nfailures:\n"
              "\n"
              "---- golden_z stdout ----\nz said\n\n"
              "---- golden_a stdout ----\na said\n"
              "\nfailures:\n"
              "    golden_a\n"
              "    golden_quiet\n"
              "    golden_z\n");
}

TEST(ConsoleText, SectionWithoutOutputHasNoBlock) {
    EXPECT_EQ(section_text("failures", {entry("golden_setup", "")}),
              "\nfailures:\n\nfailures:\n    golden_setup\n");
    // With no entries both headings are still printed, and the given title is used for each.
    EXPECT_EQ(section_text("successes", {}), "\nsuccesses:\n\nsuccesses:\n");
}

TEST(ConsoleText, SectionSortsNamesByBytesAndShowsInvalidUtf8AsReplacement) {
    // The name holds valid UTF-8 and must come through unchanged, while the lone 0xFF in the
    // output becomes U+FFFD. Sorting has to compare bytes as unsigned: as signed values, 0xC3
    // would be negative and come before "Z".
    auto text = section_text("failures", {entry("golden_\xC3\xA9", "bad \xFF byte"), entry("golden_Z", "")});
    EXPECT_NE(text.find("bad \xEF\xBF\xBD byte\n"), std::string::npos) << text;
    // Upper case (0x5A) sorts before any byte above 0x7F.
    EXPECT_NE(text.find("    golden_Z\n    golden_\xC3\xA9\n"), std::string::npos) << text;
}

// Five different counts are used so that two swapped fields would show. The text starts with a
// full stop because it continues a line begun elsewhere.
TEST(ConsoleText, SummaryCounts) {
    RunSummary summary;
    summary.passed = 8;
    summary.failed = 1;
    summary.ignored = 2;
    summary.measured = 3;
    summary.filtered_out = 4;
    EXPECT_EQ(summary_counts_text(summary),
              ". 8 passed; 1 failed; 2 ignored; 3 measured; 4 filtered out\n\n");
    // Once a time is set, it is added in the two-decimal run format. Without one, the "finished
    // in" part is absent.
    summary.exec_time = milliseconds(1070);
    EXPECT_EQ(summary_counts_text(summary),
              ". 8 passed; 1 failed; 2 ignored; 3 measured; 4 filtered out; finished in 1.07s\n\n");
}

TEST(ConsoleText, ListingLines) {
    EXPECT_EQ(listed_case_line("golden_setup", "test"), "golden_setup: test\n");
    struct Row {
        ListingCounts counts;
        const char* text;
    };
    // Each noun takes its own singular for exactly 1. The leading blank line is missing when
    // nothing was listed, as in {0, 0, 0}. The third count in the last row is neither printed nor
    // added to the tests.
    const Row rows[] = {
        {{9, 0, 0}, "\n9 tests, 0 benchmarks\n"},
        {{0, 0, 0}, "0 tests, 0 benchmarks\n"},
        {{1, 0, 0}, "\n1 test, 0 benchmarks\n"},
        {{0, 1, 0}, "\n0 tests, 1 benchmark\n"},
        {{0, 2, 2}, "\n0 tests, 2 benchmarks\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(listing_count_line(row.counts), row.text);
}

}  // namespace
}  // namespace golden
