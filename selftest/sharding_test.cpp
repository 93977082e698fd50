// Sharding: the split of the selected cases by name position, and three
// shards of the real suite against its listing, each case run exactly once.
#include "golden_build_paths.hpp"
#include "runner/selection/sharding.hpp"

#include <gtest/gtest.h>

#include <map>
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

std::vector<std::string> names_of(const std::vector<CaseDescriptor>& cases) {
    std::vector<std::string> names;
    for (const auto& desc : cases) names.push_back(desc.name);
    return names;
}

TEST(ShardCases, EveryCaseFallsInExactlyOneShardForEachTotal) {
    for (std::uint64_t total : {1u, 2u, 3u, 4u, 9u, 10u}) {
        std::map<std::string, int> runs;
        for (std::uint64_t index = 0; index < total; ++index) {
            for (const auto& name : names_of(shard_cases(Sharding{total, index}, golden_table()))) ++runs[name];
        }
        EXPECT_EQ(runs.size(), golden_names().size()) << "total " << total;
        for (const auto& [name, count] : runs) EXPECT_EQ(count, 1) << name << " with total " << total;
    }
}

TEST(ShardCases, PositionsCountInNameOrderAndTheTableOrderIsKept) {
    // Table order d, b, a, c: by name a=0, b=1, c=2, d=3.
    std::vector<CaseDescriptor> table{plain_case("d"), plain_case("b"), plain_case("a"), plain_case("c")};
    EXPECT_EQ(names_of(shard_cases(Sharding{2, 0}, table)), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(names_of(shard_cases(Sharding{2, 1}, table)), (std::vector<std::string>{"d", "b"}));
    EXPECT_EQ(names_of(shard_cases(Sharding{3, 2}, table)), (std::vector<std::string>{"c"}));
    EXPECT_EQ(names_of(shard_cases(Sharding{5, 4}, table)), (std::vector<std::string>{}));
    EXPECT_EQ(names_of(shard_cases(Sharding{1, 0}, table)), (std::vector<std::string>{"d", "b", "a", "c"}));
}

TEST(ShardCases, PositionsInTheTableShardAsTheirCopiesDo) {
    // A run shards the positions of the selected entries; "x" is not
    // selected, and the two "a" keep their table order.
    std::vector<CaseDescriptor> table{plain_case("d"), plain_case("b"), plain_case("x"),
                                      plain_case("a"), plain_case("c"), plain_case("a")};
    const std::vector<std::size_t> selected{0, 1, 3, 4, 5};
    std::vector<CaseDescriptor> copies;
    for (std::size_t position : selected) copies.push_back(table[position]);
    for (std::uint64_t total : {1u, 2u, 3u, 5u, 7u}) {
        for (std::uint64_t index = 0; index < total; ++index) {
            std::vector<CaseDescriptor> by_position;
            for (std::size_t position : shard_positions(Sharding{total, index}, table, selected)) {
                EXPECT_NE(position, 2u);
                by_position.push_back(table[position]);
            }
            EXPECT_EQ(names_of(by_position), names_of(shard_cases(Sharding{total, index}, copies)))
                << index << " of " << total;
        }
    }
}

TEST(ShardCases, ShardsTheFilteredListNotTheTable) {
    // Three kept cases of nine: one each, whatever their table positions.
    std::vector<CaseDescriptor> kept{plain_case("golden_setup"), plain_case("golden_stop_all"),
                                     plain_case("golden_unknown_cmd")};
    for (std::uint64_t index = 0; index < 3; ++index) {
        EXPECT_EQ(shard_cases(Sharding{3, index}, kept).size(), 1u) << index;
    }
}

// The suite executable, its output and exit code; explain and approve off
// whatever the calling environment says.
struct SuiteRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

SuiteRun run_suite_executable(std::vector<std::string> args, std::vector<suite::EnvironmentEntry> env) {
    env.insert(env.begin(), {{"GOLDEN_EXPLAIN", "0"}, {"GOLDEN_APPROVE", "0"}});
    auto ran = suite::run_captured(
        suite::Command{std::string(GOLDEN_BINARY_DIR) + "/golden_vesk" + GOLDEN_EXECUTABLE_SUFFIX, std::move(args), std::move(env)});
    EXPECT_TRUE(ran.ok());
    if (!ran.ok()) return {};
    return SuiteRun{suite::exit_code_of(ran.value()), std::string(suite::bytes_text(ran.value().stdout_bytes)),
                    std::string(suite::bytes_text(ran.value().stderr_bytes))};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(SuiteSharding, ThreeShardsRunEveryListedCaseExactlyOnceAndTouchTheStatusFile) {
    // The delivery cases' pipeline needs a bash (the stand-in where none can be started).
    suite::testing::ScopedBashForPipelines bash;
    std::vector<std::string> listed;
    for (const std::string& line : lines_of(run_suite_executable({"--list", "--format", "terse"}, {}).out)) {
        listed.push_back(line.substr(0, line.rfind(": ")));
    }
    ASSERT_EQ(listed.size(), suite::CaseRegistry.size());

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
        const std::string left_out = std::to_string(suite::CaseRegistry.size() - count);
        EXPECT_NE(shard.out.find("\nrunning " + in_shard + " tests\n"), std::string::npos) << shard.out;
        EXPECT_NE(shard.out.find(in_shard + " passed; 0 failed; 0 ignored; 0 measured; " + left_out + " filtered out;"),
                  std::string::npos)
            << shard.out;
        for (const std::string& line : lines_of(shard.out)) {
            if (line.starts_with("test ") && line.ends_with(" ... ok")) ++runs[line.substr(5, line.size() - 12)];
        }
    }
    for (const std::string& name : listed) EXPECT_EQ(runs[name], 1) << name;
    EXPECT_EQ(runs.size(), listed.size());
}

TEST(SuiteSharding, AShuffledShardIsTheShuffleOfTheShardItself) {
    // Sharding comes first, so the order is the seed's order over the shard's
    // own names, and the same seed gives the same order again.
    suite::testing::ScopedBashForPipelines bash;
    std::vector<std::string> args = {"-Z", "unstable-options", "--shuffle-seed", "42", "--test-threads", "1"};
    std::vector<suite::EnvironmentEntry> env{
        {"TEST_UNSTABLE_OK", "1"}, {"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "1"}};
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
    Admission shard = admit_cases(options, registry.size(),
                                  shard_cases(Sharding{3, 1}, select_cases(options, registry)));
    shuffle_cases(42, shard.cases);
    std::vector<std::string> expected;
    for (const SelectedCase& selected : shard.cases) expected.push_back(selected.desc.name());
    ASSERT_GE(expected.size(), 2u) << "a shuffle of one case would show nothing";

    EXPECT_EQ(started_order(run_suite_executable(args, env).out), expected);
    EXPECT_EQ(started_order(run_suite_executable(args, env).out), expected);
}

TEST(SuiteSharding, ABadVariableIsAnErrorNamingItWithStatus101AndNothingRuns) {
    SuiteRun run = run_suite_executable({}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "5"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: TEST_SHARD_INDEX must be less than TEST_TOTAL_SHARDS (3), but is `5`\n");
}

TEST(SuiteSharding, AStatusFileThatCannotBeMadeIsAnErrorBeforeAnythingRuns) {
    SuiteRun run = run_suite_executable({}, {{"TEST_SHARD_STATUS_FILE", "/nonexistent-dir/status"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(
        run.err.starts_with("error: cannot touch /nonexistent-dir/status, the file named by "
                            "TEST_SHARD_STATUS_FILE: NotFound"))
        << run.err;
}

}  // namespace
}  // namespace golden
