// Sharding: the split of the selected cases by name position, and three
// shards of the real suite against its listing, each case run exactly once.
#include "golden_build_paths.hpp"
#include "runner/selection/sharding.hpp"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <span>
#include <sstream>

#include "runner/selection/selection.hpp"
#include "runner/selection/shuffle.hpp"
#include "selftest/case_table_fixture.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/child_process.hpp"
#include "golden/sandbox_home.hpp"
#include "tests/golden_vesk.hpp"

namespace golden {
namespace {

using fixture::golden_names;
using fixture::golden_table;
using fixture::plain_case;

// The names of the entries of `table` at `positions`, in that order.
std::vector<std::string> names_at(std::span<const CaseDescriptor> table, const std::vector<std::size_t>& positions) {
    std::vector<std::string> names;
    // The index is unchecked, so each position must be below table.size(). Order and repeats in
    // `positions` carry over to the names, which lets the tests compare the order a shard keeps.
    for (std::size_t position : positions) names.push_back(table[position].name);
    return names;
}

// Every position of `table`, as a selection that keeps them all.
std::vector<std::size_t> all_positions(std::span<const CaseDescriptor> table) {
    std::vector<std::size_t> positions(table.size());
    // Counts up from 0, so a table of four gives 0, 1, 2, 3 and an empty table gives an empty
    // selection.
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    return positions;
}

TEST(ShardPositions, EveryCaseFallsInExactlyOneShardForEachTotal) {
    const std::vector<CaseDescriptor> table = golden_table();
    // With nine cases, a total of 9 leaves one case to each shard and a total of 10 leaves the
    // last shard empty. The totals 2 and 4 do not divide nine, so their shards differ in size.
    for (std::uint64_t total : {1u, 2u, 3u, 4u, 9u, 10u}) {
        // The counts start afresh for each total; carried over, a second total would make each
        // count 2.
        std::map<std::string, int> runs;
        for (std::uint64_t index = 0; index < total; ++index) {
            for (const auto& name : names_at(table, shard_positions(Sharding{total, index}, table, all_positions(table)))) {
                ++runs[name];
            }
        }
        // A case that no shard ran has no entry in `runs`, so only the size can show it. A case
        // that two shards ran has a single entry, so only the counts below can show that. Both
        // checks are needed.
        EXPECT_EQ(runs.size(), golden_names().size()) << "total " << total;
        for (const auto& [name, count] : runs) EXPECT_EQ(count, 1) << name << " with total " << total;
    }
}

TEST(ShardPositions, PositionsCountInNameOrderAndTheTableOrderIsKept) {
    // Table order d, b, a, c: by name a=0, b=1, c=2, d=3.
    const std::vector<CaseDescriptor> table{plain_case("d"), plain_case("b"), plain_case("a"), plain_case("c")};
    // Names the entries a shard keeps when nothing is filtered out, so the expectations below can
    // be read as names rather than positions.
    auto shard = [&](std::uint64_t total, std::uint64_t index) {
        return names_at(table, shard_positions(Sharding{total, index}, table, all_positions(table)));
    };
    // Name ranks 0 and 2 leave remainder 0 when divided by 2, which picks a and c.
    EXPECT_EQ(shard(2, 0), (std::vector<std::string>{"a", "c"}));
    // Ranks 1 and 3 are b and d, but d stands first in the table. The rank decides which shard a
    // case belongs to, never the order within the shard.
    EXPECT_EQ(shard(2, 1), (std::vector<std::string>{"d", "b"}));
    EXPECT_EQ(shard(3, 2), (std::vector<std::string>{"c"}));
    // Four cases have ranks 0 to 3, so no rank leaves remainder 4 when divided by 5. More shards
    // than cases is allowed and gives an empty shard, not an error.
    EXPECT_EQ(shard(5, 4), (std::vector<std::string>{}));
    EXPECT_EQ(shard(1, 0), (std::vector<std::string>{"d", "b", "a", "c"}));
}

struct ShardsOfASelection {
    // Must equal shards.size(), as the loop over the indexes reads `shards` without a bounds
    // check.
    std::uint64_t total;
    // The positions each shard keeps, for the indexes 0 to total - 1.
    std::vector<std::vector<std::size_t>> shards;
};

TEST(ShardPositions, OnlyTheSelectedEntriesCountAndEqualNamesKeepTheirTableOrder) {
    // "x" at 2 is not selected. By name the selected entries are a@3, a@5,
    // b@1, c@4, d@0: the two "a" count in their table order.
    const std::vector<CaseDescriptor> table{plain_case("d"), plain_case("b"), plain_case("x"),
                                            plain_case("a"), plain_case("c"), plain_case("a")};
    const std::vector<std::size_t> selected{0, 1, 3, 4, 5};
    // With total 2, shard 0 takes ranks 0, 2 and 4, which are a@3, b@1 and d@0, listed by table
    // position as 0, 1, 3. Shard 1 takes ranks 1 and 3, which are a@5 and c@4, listed as 4, 5.
    // Position 2 appears in no row, and the row for 7 ends in two empty shards because only five
    // entries are selected.
    const ShardsOfASelection cases[] = {
        {1, {{0, 1, 3, 4, 5}}},
        {2, {{0, 1, 3}, {4, 5}}},
        {3, {{3, 4}, {0, 5}, {1}}},
        {5, {{3}, {5}, {1}, {4}, {0}}},
        {7, {{3}, {5}, {1}, {4}, {0}, {}, {}}},
    };
    for (const auto& c : cases) {
        // Stops the test before c.shards[index] could read past the end of a row that lists too
        // few shards.
        ASSERT_EQ(c.shards.size(), c.total);
        for (std::uint64_t index = 0; index < c.total; ++index) {
            EXPECT_EQ(shard_positions(Sharding{c.total, index}, table, selected), c.shards[index])
                << index << " of " << c.total;
        }
    }
}

TEST(ShardPositions, ShardsTheFilteredListNotTheTable) {
    // Three selected cases of nine: one each, whatever their table positions.
    const std::vector<CaseDescriptor> table = golden_table();
    // Taken as table positions, 5, 6 and 8 leave remainders 2, 0 and 2 when divided by 3, which
    // would make shards of 1, 0 and 2 cases. Ranks 0, 1 and 2 within the selection give one case
    // each.
    const std::vector<std::size_t> selected{5, 6, 8};
    // Ties the three positions to their names, so a change to the fixture table fails here and not
    // as a puzzling shard size.
    ASSERT_EQ(names_at(table, selected),
              (std::vector<std::string>{"golden_setup", "golden_stop_all", "golden_unknown_cmd"}));
    for (std::uint64_t index = 0; index < 3; ++index) {
        EXPECT_EQ(shard_positions(Sharding{3, index}, table, selected).size(), 1u) << index;
    }
}

// The suite executable, its output and exit code; explain and approve off
// whatever the calling environment says.
struct SuiteRun {
    // Stays at -1 when the executable could not be run, which matches neither 0 nor 101, the codes
    // the tests expect.
    int exit_code = -1;
    std::string out;
    std::string err;
};

SuiteRun run_suite_executable(std::vector<std::string> args, std::vector<suite::EnvironmentEntry> env) {
    // Both settings go in front of the caller's entries. `env` is a copy, so the caller's vector
    // is unchanged and can serve for another run.
    env.insert(env.begin(), {{"GOLDEN_EXPLAIN", "0"}, {"GOLDEN_APPROVE", "0"}});
    auto ran = suite::run_captured(
        suite::Command{std::string(GOLDEN_BINARY_DIR) + "/golden_vesk" + GOLDEN_EXECUTABLE_SUFFIX, std::move(args), std::move(env)});
    // The ASSERT macros return without a value, so they cannot be used in a function that returns
    // a SuiteRun. The failure is recorded here, and the next line returns the default result
    // before ran.value() is touched.
    EXPECT_TRUE(ran.ok());
    if (!ran.ok()) return {};
    return SuiteRun{suite::exit_code_of(ran.value()), std::string(suite::bytes_text(ran.value().stdout_bytes)),
                    std::string(suite::bytes_text(ran.value().stderr_bytes))};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty last line, and empty text gives no lines at all.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(SuiteSharding, ThreeShardsRunEveryListedCaseExactlyOnceAndTouchTheStatusFile) {
    // The delivery cases' pipeline needs a bash (the stand-in where none can be started).
    suite::testing::ScopedBashForPipelines bash;
    std::vector<std::string> listed;
    // lines_of returns strings of its own, so the loop does not depend on the temporary SuiteRun,
    // which is gone before the first pass.
    for (const std::string& line : lines_of(run_suite_executable({"--list", "--format", "terse"}, {}).out)) {
        // Cuts at the last ": ", so a name that itself held ": " would stay whole. A line without
        // it is kept entire and then counts against the size check below.
        listed.push_back(line.substr(0, line.rfind(": ")));
    }
    ASSERT_EQ(listed.size(), suite::CaseRegistry.size());

    // Each shard gets its own file name in a fresh directory, so finding the file proves that this
    // very shard made it.
    suite::SandboxHome scratch = check_ok(suite::create_temporary_directory());
    std::map<std::string, int> runs;
    for (int index = 0; index < 3; ++index) {
        const std::filesystem::path status = scratch.path() / ("status" + std::to_string(index));
        SuiteRun shard = run_suite_executable({}, {{"TEST_TOTAL_SHARDS", "3"},
                                                   {"TEST_SHARD_INDEX", std::to_string(index)},
                                                   {"TEST_SHARD_STATUS_FILE", status.string()}});
        EXPECT_EQ(shard.exit_code, 0) << shard.out << shard.err;
        EXPECT_TRUE(std::filesystem::exists(status)) << index;
        // Name positions index, index + 3, ... of the listed cases.
        const std::size_t count = (listed.size() + 2 - static_cast<std::size_t>(index)) / 3;
        const std::string in_shard = std::to_string(count);
        // The cases that belong to the other shards are reported as filtered out, so the two
        // numbers add up to the whole registry.
        const std::string left_out = std::to_string(suite::CaseRegistry.size() - count);
        EXPECT_NE(shard.out.find("\nrunning " + in_shard + " tests\n"), std::string::npos) << shard.out;
        EXPECT_NE(shard.out.find(in_shard + " passed; 0 failed; 0 ignored; 0 measured; " + left_out + " filtered out;"),
                  std::string::npos)
            << shard.out;
        for (const std::string& line : lines_of(shard.out)) {
            // "test " has 5 characters and " ... ok" has 7, hence 12. "test golden_setup ... ok"
            // has 24, which leaves the 12 of golden_setup.
            if (line.starts_with("test ") && line.ends_with(" ... ok")) ++runs[line.substr(5, line.size() - 12)];
        }
    }
    // Indexing the map adds a missing name with count 0, so a case that never ran fails here by
    // name. Afterwards each listed name is a key, and the size check below can fail only for a
    // name that was not listed.
    for (const std::string& name : listed) EXPECT_EQ(runs[name], 1) << name;
    EXPECT_EQ(runs.size(), listed.size());
}

TEST(SuiteSharding, AShuffledShardIsTheShuffleOfTheShardItself) {
    // Sharding comes first, so the order is the seed's order over the shard's
    // own names, and the same seed gives the same order again.
    suite::testing::ScopedBashForPipelines bash;
    // With one test thread the result lines come in the order the cases start; with more they
    // would come in the order the cases finish. The seed must be the one given to shuffle_cases
    // below.
    std::vector<std::string> args = {"-Z", "unstable-options", "--shuffle-seed", "42", "--test-threads", "1"};
    std::vector<suite::EnvironmentEntry> env{
        {"TEST_UNSTABLE_OK", "1"}, {"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "1"}};
    // Only passed cases are collected, so a failing case shows up as a name missing from the
    // order.
    auto started_order = [](const std::string& out) {
        std::vector<std::string> names;
        for (const std::string& line : lines_of(out)) {
            if (line.starts_with("test ") && line.ends_with(" ... ok"))
                names.push_back(line.substr(5, line.size() - 12));
        }
        return names;
    };
    RunOptions options;
    const std::vector<CaseDescriptor> registry(suite::CaseRegistry.begin(), suite::CaseRegistry.end());
    // Follows the steps of a run by hand: select with default options, keep the shard's share,
    // admit those positions, and only then shuffle. Shuffling before the split would give a
    // different order.
    Admission shard = admit_positions(
        options, registry, shard_positions(Sharding{3, 1}, registry, select_case_positions(options, registry)));
    shuffle_cases(42, shard.cases);
    std::vector<std::string> expected;
    for (const SelectedCase& selected : shard.cases) expected.push_back(selected.desc.name());
    ASSERT_GE(expected.size(), 2u) << "a shuffle of one case would show nothing";

    EXPECT_EQ(started_order(run_suite_executable(args, env).out), expected);
    EXPECT_EQ(started_order(run_suite_executable(args, env).out), expected);
}

TEST(SuiteSharding, ABadVariableIsAnErrorNamingItWithStatus101AndNothingRuns) {
    // A total of 3 allows the indexes 0 to 2, so 5 is out of range although each variable is a
    // valid number by itself.
    SuiteRun run = run_suite_executable({}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "5"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: TEST_SHARD_INDEX must be less than TEST_TOTAL_SHARDS (3), but is `5`\n");
}

TEST(SuiteSharding, AStatusFileThatCannotBeMadeIsAnErrorBeforeAnythingRuns) {
    // No shard total is set, so the status file is dealt with even when the run is not sharded.
    SuiteRun run = run_suite_executable({}, {{"TEST_SHARD_STATUS_FILE", "/nonexistent-dir/status"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    // Only the start is compared, which leaves open whatever text follows the error kind.
    EXPECT_TRUE(
        run.err.starts_with("error: cannot touch /nonexistent-dir/status, the file named by "
                            "TEST_SHARD_STATUS_FILE: NotFound"))
        << run.err;
}

}  // namespace
}  // namespace golden
