// Case selection, admission, the shuffle seed and the shuffled order.
#include "runner/selection/selection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <span>

#include "runner/selection/shuffle.hpp"
#include "selftest/case_table_fixture.hpp"

namespace golden {
namespace {

using fixture::golden_names;
using fixture::golden_table;

// The names of the entries of `table` at `positions`, in that order.
std::vector<std::string> names_at(std::span<const CaseDescriptor> table, const std::vector<std::size_t>& positions) {
    // The positions must be valid indexes into the table, because operator[] on a span doesn't
    // check them.
    std::vector<std::string> names;
    for (std::size_t position : positions) names.push_back(table[position].name);
    return names;
}

// The names are read through the descriptors the cases refer to, so the table they were admitted
// from must still be alive.
std::vector<std::string> names_of(const std::vector<SelectedCase>& cases) {
    std::vector<std::string> names;
    for (const auto& selected : cases) names.push_back(selected.desc.name());
    return names;
}

// One row: configure changes a default RunOptions, and expected is compared both after selection
// and after admission, so the two steps can't drift apart.
struct SelectionCase {
    const char* title;
    std::function<void(RunOptions&)> configure;
    std::vector<std::string> expected;
    std::size_t filtered_out;
};

TEST(Selection, FiltersAndSkipTextsOverTheGoldenTable) {
    const auto table = golden_table();
    // The table has nine entries, and filtered_out is nine less the number of names expected: two
    // matches for "deliver" leave 7. In the union row the filters name stop_all first, yet cleanup
    // comes first in the result because table order decides. golden_stop_all matches both
    // overlapping filters and still appears once.
    const SelectionCase cases[] = {
        {"no options", [](RunOptions&) {}, golden_names(), 0},
        {"substring filter", [](RunOptions& o) { o.filters = {"deliver"}; },
         {"golden_deliver", "golden_deliver_no_target"}, 7},
        {"exact filter", [](RunOptions& o) { o.exact = true; o.filters = {"golden_deliver"}; },
         {"golden_deliver"}, 8},
        {"exact filter that is only a part of names", [](RunOptions& o) { o.exact = true; o.filters = {"deliver"}; },
         {}, 9},
        {"empty filter", [](RunOptions& o) { o.filters = {""}; }, golden_names(), 0},
        {"two filters are a union in table order", [](RunOptions& o) { o.filters = {"stop_all", "cleanup"}; },
         {"golden_cleanup_session_empty", "golden_stop_all"}, 7},
        {"overlapping filters keep a case once", [](RunOptions& o) { o.filters = {"stop", "stop_all"}; },
         {"golden_stop_all", "golden_stop_nonexistent"}, 7},
        {"substring skip", [](RunOptions& o) { o.skip = {"deliver"}; },
         {"golden_cleanup_session_empty", "golden_list_empty", "golden_session_resume_empty", "golden_setup",
          "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"},
         2},
        {"exact skip of a part removes nothing", [](RunOptions& o) { o.exact = true; o.skip = {"deliver"}; },
         golden_names(), 0},
        {"exact skip of a whole name", [](RunOptions& o) { o.exact = true; o.skip = {"golden_deliver"}; },
         {"golden_cleanup_session_empty", "golden_deliver_no_target", "golden_list_empty",
          "golden_session_resume_empty", "golden_setup", "golden_stop_all", "golden_stop_nonexistent",
          "golden_unknown_cmd"},
         1},
        {"filter then skip", [](RunOptions& o) { o.filters = {"deliver"}; o.skip = {"no_target"}; },
         {"golden_deliver"}, 8},
        {"ignored only, none ignored", [](RunOptions& o) { o.ignored_mode = IgnoredMode::Only; }, {}, 9},
        {"include ignored, none ignored", [](RunOptions& o) { o.ignored_mode = IgnoredMode::Include; },
         golden_names(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        RunOptions options;
        c.configure(options);
        // Selection and admission run in the order a run needs them: first the positions that pass
        // the options, then the cases built from those positions. Both must be given the same
        // options.
        const std::vector<std::size_t> kept = select_case_positions(options, table);
        EXPECT_EQ(names_at(table, kept), c.expected);
        const Admission admission = admit_positions(options, table, kept);
        EXPECT_EQ(names_of(admission.cases), c.expected);
        EXPECT_TRUE(admission.benchmarks.empty());
        EXPECT_EQ(admission.filtered_out, c.filtered_out);
    }
}

// expected_ignore runs parallel to expected: the flag at an index belongs to the name at that
// index.
struct FlagCase {
    const char* title;
    std::function<void(RunOptions&)> configure;
    std::vector<std::string> expected;
    std::vector<bool> expected_ignore;
};

TEST(Selection, IgnoredModeAndShouldPanic) {
    std::vector<CaseDescriptor> table{fixture::plain_case("plain"), fixture::plain_case("skipped"),
                                      fixture::plain_case("panics"), fixture::plain_case("panics_with_text")};
    table[1].ignore = true;
    table[1].ignore_message = "not today";
    // Both forms of expected panic are in the table, with and without a text, because
    // exclude_should_panic has to remove the two alike.
    table[2].should_panic.mode = PanicExpectation::Expected;
    table[3].should_panic = {PanicExpectation::ExpectedWithText, "boom"};

    // An ignored case stays in the list with its flag set unless the mode asks for it to run, in
    // which case the flag is cleared. In the last row the filter leaves only "plain", which isn't
    // ignored, so Only removes that too and nothing remains.
    const FlagCase cases[] = {
        {"exclude keeps the flag", [](RunOptions&) {},
         {"plain", "skipped", "panics", "panics_with_text"}, {false, true, false, false}},
        {"include clears the flag", [](RunOptions& o) { o.ignored_mode = IgnoredMode::Include; },
         {"plain", "skipped", "panics", "panics_with_text"}, {false, false, false, false}},
        {"only keeps the ignored and clears their flag", [](RunOptions& o) { o.ignored_mode = IgnoredMode::Only; },
         {"skipped"}, {false}},
        {"exclude should panic", [](RunOptions& o) { o.exclude_should_panic = true; },
         {"plain", "skipped"}, {false, true}},
        {"only, after a filter removed the ignored case",
         [](RunOptions& o) { o.ignored_mode = IgnoredMode::Only; o.filters = {"plain"}; }, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        RunOptions options;
        c.configure(options);
        const std::vector<std::size_t> kept = select_case_positions(options, table);
        EXPECT_EQ(names_at(table, kept), c.expected);
        // Admitted from the table's positions, and one by one as a listing
        // sees them, the flags are the same.
        const Admission admission = admit_positions(options, table, kept);
        EXPECT_EQ(names_of(admission.cases), c.expected);
        std::vector<bool> admitted_ignore;
        // This flag belongs to the admitted case and is separate from the one in the table, so it
        // can be cleared without touching the descriptor.
        for (const auto& selected : admission.cases) admitted_ignore.push_back(selected.desc.ignore);
        EXPECT_EQ(admitted_ignore, c.expected_ignore);
        std::vector<bool> listed_ignore;
        for (const auto& desc : table) {
            // The second route decides case by case with is_selected and reads the flag from a
            // copy. It must agree with the route over positions, or a listing would show something
            // other than what a run does.
            if (is_selected(options, desc)) listed_ignore.push_back(selected_copy(options, desc).ignore);
        }
        EXPECT_EQ(listed_ignore, c.expected_ignore);
    }
    // The table's own flag stays as it was, and the admitted cases point at
    // the table's entries, reason and all.
    EXPECT_TRUE(table[1].ignore);
    RunOptions include;
    include.ignored_mode = IgnoredMode::Include;
    const Admission included = admit_positions(include, table, select_case_positions(include, table));
    // The size is checked with a fatal assertion because the next lines index the second case.
    ASSERT_EQ(included.cases.size(), table.size());
    // Compares addresses, not contents: an equal copy would fail here. The table therefore has to
    // outlive the admission and must not reallocate meanwhile.
    EXPECT_EQ(included.cases[1].desc.descriptor, &table[1]);
    EXPECT_EQ(included.cases[1].desc.descriptor->ignore_message, "not today");
}

TEST(Admission, BenchmarksBecomeOrdinaryCasesUnlessBenchIsSet) {
    const std::vector<CaseDescriptor> table{fixture::plain_case("first"), fixture::benchmark_case("measure"),
                                            fixture::plain_case("last"), fixture::plain_case("filtered")};
    // The positions are written by hand, so this test doesn't depend on the selection step.
    // Position 3 is left out, which gives the filtered_out count of 4 - 3 = 1 in both halves.
    const std::vector<std::size_t> kept{0, 1, 2};

    RunOptions options;
    const Admission ordinary = admit_positions(options, table, kept);
    ASSERT_EQ(names_of(ordinary.cases), (std::vector<std::string>{"first", "measure", "last"}));
    EXPECT_TRUE(ordinary.benchmarks.empty());
    for (std::size_t i = 0; i < ordinary.cases.size(); ++i) {
        // With a single list, each id equals its index. This no longer holds once the benchmarks
        // are split off below.
        EXPECT_EQ(ordinary.cases[i].id, i);
        EXPECT_EQ(ordinary.cases[i].desc.padding, PaddingMark::None);
    }
    // The benchmark keeps its function; the driver runs it once as a case.
    EXPECT_TRUE(is_benchmark(*ordinary.cases[1].desc.descriptor));
    EXPECT_EQ(ordinary.filtered_out, 1u);

    // With bench set, the same three positions are divided over two lists. Only the benchmark gets
    // right padding, and filtered_out stays at 1 because moving a case to the other list doesn't
    // filter it.
    options.bench = true;
    const Admission measured = admit_positions(options, table, kept);
    ASSERT_EQ(names_of(measured.cases), (std::vector<std::string>{"first", "last"}));
    ASSERT_EQ(names_of(measured.benchmarks), (std::vector<std::string>{"measure"}));
    // Ids follow the walk over all admitted cases, across both lists.
    EXPECT_EQ(measured.cases[0].id, 0u);
    EXPECT_EQ(measured.benchmarks[0].id, 1u);
    // "last" is second in its list but has id 2, since "measure" took 1. An id can't be used as an
    // index into either list.
    EXPECT_EQ(measured.cases[1].id, 2u);
    EXPECT_EQ(measured.cases[0].desc.padding, PaddingMark::None);
    EXPECT_EQ(measured.benchmarks[0].desc.padding, PaddingMark::PadRight);
    EXPECT_EQ(measured.filtered_out, 1u);
}

TEST(ShuffleSeed, GivenSeedClockSeedOrNone) {
    RunOptions options;
    // With neither option set the call succeeds and holds no seed. The outer result tells failure
    // from success, the inner optional tells whether to shuffle.
    auto none = choose_shuffle_seed(options);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value().has_value());

    // A seed is enough by itself: shuffle is still false here, and the given value comes back all
    // the same.
    options.shuffle_seed = 42;
    auto given = choose_shuffle_seed(options);
    ASSERT_TRUE(given.ok());
    EXPECT_EQ(given.value(), std::optional<std::uint64_t>{42});

    // A given seed wins over the clock.
    options.shuffle = true;
    // Zero is a real seed and must not be taken for "none given", so the comparison is with an
    // optional that holds 0.
    options.shuffle_seed = 0;
    EXPECT_EQ(choose_shuffle_seed(options).value(), std::optional<std::uint64_t>{0});

    options.shuffle_seed.reset();
    // The clock is read just before and just after the call, so the seed must lie between the two
    // readings. Both are converted to nanoseconds, the unit of the seed, because system_clock may
    // tick more coarsely.
    const auto before = std::chrono::system_clock::now().time_since_epoch();
    auto from_clock = choose_shuffle_seed(options);
    const auto after = std::chrono::system_clock::now().time_since_epoch();
    ASSERT_TRUE(from_clock.ok());
    ASSERT_TRUE(from_clock.value().has_value());
    EXPECT_GE(*from_clock.value(), static_cast<std::uint64_t>(std::chrono::nanoseconds(before).count()));
    EXPECT_LE(*from_clock.value(), static_cast<std::uint64_t>(std::chrono::nanoseconds(after).count()));
}

TEST(ShuffleSeed, ClockReadingBefore1970IsARunnerFailure) {
    const std::chrono::system_clock::time_point epoch{};
    // Passing the reading in lets the test use times the real clock wouldn't give. 42 ns after the
    // epoch gives seed 42, so the seed is the plain nanosecond count.
    auto at_epoch = seed_from_clock_reading(epoch + std::chrono::nanoseconds(42));
    ASSERT_TRUE(at_epoch.ok());
    EXPECT_EQ(at_epoch.value(), 42u);

    // One nanosecond before the epoch is a count of -1, which an unsigned seed can't hold. It has
    // to be reported as an error and not wrap round to a huge number.
    auto before = seed_from_clock_reading(epoch - std::chrono::nanoseconds(1));
    ASSERT_FALSE(before.ok());
    EXPECT_TRUE(before.error().message.starts_with("Failed to get system time")) << before.error().message;
}

std::vector<SelectedCase> admitted(const std::vector<std::string>& names) {
    // Kept for the test program, as a run keeps its table: the admitted
    // cases point into it.
    static std::deque<std::vector<CaseDescriptor>> tables;
    // Each call gets a table of its own. Adding to the end of a deque doesn't move its existing
    // elements, so cases from earlier calls keep pointing at valid descriptors.
    std::vector<CaseDescriptor>& table = tables.emplace_back();
    std::vector<std::size_t> positions;
    for (const auto& name : names) {
        // The size is taken before the push, so it is the index of the entry about to be added.
        // The vector may still reallocate in this loop, as nothing points into it until
        // admit_positions runs.
        positions.push_back(table.size());
        table.push_back(fixture::plain_case(name));
    }
    // Default options and all positions in order give the cases ids 0 to n - 1, so an id is also
    // the index into names. The shuffle test below relies on this.
    return admit_positions(RunOptions{}, table, positions).cases;
}

struct OrderCase {
    std::uint64_t seed;
    std::vector<std::string> names;
    std::vector<std::string> expected;
};

// The exact orders are pinned, so a change in how the seed or the names enter the shuffle fails
// here, even if equal seeds would still give equal orders.
TEST(Shuffle, SeedsGiveTheirKnownOrders) {
    // Drops the last of the nine names. The two iterators come from separate calls, so
    // golden_names must return the same container each time, not a fresh copy.
    const std::vector<std::string> first_eight(golden_names().begin(), golden_names().end() - 1);
    // Seeds 7 and 8 cover both possible orders of two names. Lists of one name and of none must
    // come through unchanged.
    const OrderCase cases[] = {
        {0, golden_names(),
         {"golden_deliver", "golden_deliver_no_target", "golden_list_empty", "golden_setup", "golden_unknown_cmd",
          "golden_stop_nonexistent", "golden_session_resume_empty", "golden_stop_all",
          "golden_cleanup_session_empty"}},
        {42, golden_names(),
         {"golden_deliver", "golden_setup", "golden_deliver_no_target", "golden_unknown_cmd",
          "golden_session_resume_empty", "golden_stop_all", "golden_cleanup_session_empty",
          "golden_stop_nonexistent", "golden_list_empty"}},
        // One name fewer changes the names hash, and with it the whole order.
        {0, first_eight,
         {"golden_stop_nonexistent", "golden_deliver_no_target", "golden_list_empty", "golden_stop_all",
          "golden_cleanup_session_empty", "golden_setup", "golden_session_resume_empty", "golden_deliver"}},
        {7, {"a", "b"}, {"a", "b"}},
        {8, {"a", "b"}, {"b", "a"}},
        {5, {"only"}, {"only"}},
        {5, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " over " << c.names.size() << " names");
        // shuffle_cases reorders the vector in place, so each row starts from a freshly admitted
        // one.
        auto cases_to_shuffle = admitted(c.names);
        shuffle_cases(c.seed, cases_to_shuffle);
        EXPECT_EQ(names_of(cases_to_shuffle), c.expected);
        // Each case keeps the id it was admitted with.
        for (const auto& selected : cases_to_shuffle) {
            // For seed 8 over "a" and "b" the order becomes "b", "a" with ids 1 and 0, and
            // names[1] is still "b". An id renumbered after the shuffle would fail here.
            EXPECT_EQ(c.names[selected.id], selected.desc.name());
        }
    }
}

TEST(Shuffle, SameSeedSameOrder) {
    auto first = admitted(golden_names());
    // Admitted separately, so the two sets point into different tables. Equal orders then show
    // that the shuffle doesn't depend on addresses or on state left by the first call.
    auto second = admitted(golden_names());
    shuffle_cases(123456789, first);
    shuffle_cases(123456789, second);
    EXPECT_EQ(names_of(first), names_of(second));
}

}  // namespace
}  // namespace golden
