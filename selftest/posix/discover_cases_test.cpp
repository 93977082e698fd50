// golden_discover_cases in a throw-away CMake project that builds a small
// fixture suite against the build tree's golden_runner package: what
// `ctest -N` lists with which properties, and a CTest run where one case fails,
// one is ignored and one was renamed after the listing; and the nine golden
// cases in this project's own CTest.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "golden/case_files/case_file_runner.hpp"
#include "golden_build_paths.hpp"
#include "selftest/report_parsers.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/child_process.hpp"
#include "golden/sandbox_home.hpp"
#include "tests/golden_vesk.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;

// A program's exit code and everything it wrote.
struct ToolRun {
    // Stays -1 when the program could not be run, so a check for 0 fails in that case too.
    int exit_code = -1;
    std::string output;  // standard output and standard error
};

ToolRun run_program(std::string program, std::vector<std::string> args, std::vector<EnvironmentEntry> env = {}) {
    auto ran = run_captured(Command{std::move(program), std::move(args), std::move(env)});
    EXPECT_TRUE(ran.ok());
    if (!ran.ok()) return {};
    // Standard error is put after all of standard output, so the text does not show in which order
    // the two were written.
    return ToolRun{exit_code_of(ran.value()), std::string(bytes_text(ran.value().stdout_bytes)) +
                                                  std::string(bytes_text(ran.value().stderr_bytes))};
}

// The same target is discovered twice. The first call gives names starting "fixture."; the second
// sets the prefix "quiet." and, with NO_EXPLAIN, must lack GOLDEN_EXPLAIN=1 in its environment.
const char* const kProject = R"(cmake_minimum_required(VERSION 3.25)
project(discovery_check LANGUAGES CXX)
find_package(golden_runner CONFIG REQUIRED)
option(FIXTURE_RENAMED "the renamed case carries its new name" OFF)
add_executable(fixture fixture.cpp)
target_link_libraries(fixture PRIVATE golden::runner golden::runner_main)
if(FIXTURE_RENAMED)
  target_compile_definitions(fixture PRIVATE FIXTURE_RENAMED)
endif()
enable_testing()
golden_discover_cases(TARGET fixture LABELS discovery fixture TIMEOUT 30)
golden_discover_cases(TARGET fixture TEST_PREFIX quiet. LABELS quiet TIMEOUT 30 NO_EXPLAIN)
)";

// The table is static because the function returns a span that only points at it. FIXTURE_RENAMED
// swaps renamed_before for renamed_after, so one source gives the suite before and after a rename.
const char* const kFixture = R"(// Four cases: one passes, one fails, one is ignored, one gets renamed.
#include <span>
#include <vector>

#include "golden/runner/cases/case_markers.hpp"
#include "golden/runner/cases/check.hpp"
#include "golden/runner/cases/suite_cases.hpp"

GOLDEN_CASE(passes) {}
GOLDEN_CASE(fails) { golden::check(false, "this case fails"); }
GOLDEN_CASE(ignored_case) {}
#ifdef FIXTURE_RENAMED
GOLDEN_CASE(renamed_after) {}
#else
GOLDEN_CASE(renamed_before) {}
#endif

std::span<const golden::CaseDescriptor> golden::suite_cases() {
    static const std::vector<golden::CaseDescriptor> cases = [] {
        auto table = golden::marked_registry(golden::sites_marked_in_this_file(), "fixture.cpp", golden::CaseKind::Unit);
        for (golden::CaseDescriptor& desc : table) desc.ignore = desc.name == "ignored_case";
        return table;
    }();
    return cases;
}
)";

// Each listed test as "name|labels|timeout|skip expressions|fail expressions|
// environment|environment modifications".
const char* const kShowTests = R"(python3 -c 'import json, sys
for test in json.load(sys.stdin)["tests"]:
    p = {prop["name"]: prop["value"] for prop in test["properties"]}
    print("|".join([test["name"], ",".join(p.get("LABELS", [])), str(p.get("TIMEOUT")),
                    ",".join(p.get("SKIP_REGULAR_EXPRESSION", [])), ",".join(p.get("FAIL_REGULAR_EXPRESSION", [])),
                    ",".join(p.get("ENVIRONMENT", [])), ",".join(p.get("ENVIRONMENT_MODIFICATION", []))]))
')";

// Holds a throw-away project in a temporary directory of its own for each test. SetUp only writes
// the sources; configure_and_build has to succeed before ctest or listed_tests can find anything
// in the build directory.
class DiscoverCases : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(source());
        std::ofstream(source() / "CMakeLists.txt") << kProject;
        std::ofstream(source() / "fixture.cpp") << kFixture;
    }

    fs::path source() const { return scratch_.path() / "project"; }
    fs::path build() const { return scratch_.path() / "build"; }

    // May be called again on the same build directory. CMake keeps option values in its cache, so
    // FIXTURE_RENAMED is passed as ON or OFF each time and not left out for OFF.
    ToolRun configure_and_build(bool renamed) {
        ToolRun configured =
            run_program(GOLDEN_CMAKE_COMMAND,
                        {"-S", source().string(), "-B", build().string(), "-DCMAKE_CXX_COMPILER=" GOLDEN_CXX_COMPILER,
                         "-Dgolden_runner_DIR=" GOLDEN_BINARY_DIR "/golden_runner_package",
                         std::string("-DFIXTURE_RENAMED=") + (renamed ? "ON" : "OFF")});
        // A failed configure is returned as it is, so the caller's assertion prints its output and
        // no build is tried.
        if (configured.exit_code != 0) return configured;
        return run_program(GOLDEN_CMAKE_COMMAND, {"--build", build().string()});
    }

    ToolRun ctest(std::vector<std::string> args, std::vector<EnvironmentEntry> env = {}) {
        args.insert(args.begin(), {"--test-dir", build().string()});
        return run_program(GOLDEN_CTEST_COMMAND, std::move(args), std::move(env));
    }

    std::string listed_tests() {
        ToolRun shown = ctest({"--show-only=json-v1"});
        EXPECT_EQ(shown.exit_code, 0) << shown.output;
        // The JSON goes to the script's standard input, and one line per test comes back in the
        // order CTest lists them.
        return fixture::run_tool(kShowTests, shown.output).output;
    }

    SandboxHome scratch_ = check_ok(create_temporary_directory());
};

TEST_F(DiscoverCases, ListsEachCaseWithItsPropertiesAndARenamedCaseNeverStaysGreen) {
    ToolRun built = configure_and_build(false);
    ASSERT_EQ(built.exit_code, 0) << built.output;

    // Two expressions joined by the script's comma: one for the text summary and one for the JSON
    // report. The dots match any character, so the first also fits a summary that separates its
    // counts with semicolons, which a CMake list could not hold as they are.
    const std::string skip = "0 passed. 0 failed. 1 ignored.,\"passed\": 0, \"failed\": 0, \"ignored\": 1,";
    // A test whose name selects no case runs nothing. These two expressions, for the text and the
    // JSON report, turn such a run into a failure.
    const std::string fail = "running 0 tests,\"event\": \"started\", \"test_count\": 0 }";
    const std::string unset_sharding = "TEST_TOTAL_SHARDS=unset:,TEST_SHARD_INDEX=unset:,TEST_SHARD_STATUS_FILE=unset:";
    // CTest reports the limit of 30 as 30.0. GOLDEN_CASE_TIMEOUT is a tenth below it: 30 less 3 is
    // 27.
    const std::string properties =
        "|discovery,fixture|30.0|" + skip + "|" + fail + "|GOLDEN_EXPLAIN=1,GOLDEN_CASE_TIMEOUT=27|" + unset_sharding +
        "\n";
    const std::string quiet = "|quiet|30.0|" + skip + "|" + fail + "|GOLDEN_CASE_TIMEOUT=27|" + unset_sharding + "\n";
    // Within each prefix the cases come in order of name and not in the order of the source, where
    // passes stands first.
    EXPECT_EQ(listed_tests(), "fixture.fails" + properties + "fixture.ignored_case" + properties + "fixture.passes" +
                                  properties + "fixture.renamed_before" + properties + "quiet.fails" + quiet +
                                  "quiet.ignored_case" + quiet + "quiet.passes" + quiet + "quiet.renamed_before" +
                                  quiet);

    // CTest splits the work itself: the runner's sharding variables in its
    // environment reach no case, so no test runs an empty shard.
    for (const char* index : {"0", "1", "2"}) {
        // With three shards, a run of a single case would be empty for two of the indexes and trip
        // the "running 0 tests" expression. Trying all three indexes shows that none is affected.
        ToolRun sharded = ctest({"-R", "passes"}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", index}});
        EXPECT_EQ(sharded.exit_code, 0) << "shard index " << index << "\n" << sharded.output;
        // The pattern fits fixture.passes and quiet.passes, hence two tests.
        EXPECT_NE(sharded.output.find("100% tests passed, 0 tests failed out of 2"), std::string::npos)
            << sharded.output;
    }

    // The case is renamed and rebuilt, but the executable looks older than the
    // listing CTest holds, as when a listing outlives the build it came from.
    built = configure_and_build(true);
    ASSERT_EQ(built.exit_code, 0) << built.output;
    const fs::path executable = build() / "fixture";
    // A whole year is taken off, so the executable is older than the listing whatever the
    // resolution of file times.
    const auto old_time = fs::last_write_time(executable) - std::chrono::hours(24 * 365);
    fs::last_write_time(executable, old_time);

    ToolRun run = ctest({});
    // fixture.fails alone would make the run fail, so this says nothing about the renamed case;
    // the lines looked up below do.
    EXPECT_NE(run.exit_code, 0) << run.output;
    auto line_of = [&](const std::string& name) {
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            // The space after the name keeps out the "Start" lines, which end with it, and longer
            // names that begin alike. The first match is returned, so the closing list of failed
            // tests is not reached.
            if (line.find(" " + name + " ") != std::string::npos) return line;
        }
        // Holds none of the words searched for, so a missing line fails the check.
        return std::string("no line for " + name);
    };
    EXPECT_NE(line_of("fixture.passes").find("Passed"), std::string::npos) << run.output;
    EXPECT_NE(line_of("fixture.fails").find("***Failed"), std::string::npos) << run.output;
    EXPECT_NE(line_of("fixture.ignored_case").find("Skipped"), std::string::npos) << run.output;
    // The reason is checked along with the failure: the old name selects no case in the new
    // executable, and it is the expression for an empty run that catches it.
    EXPECT_NE(line_of("fixture.renamed_before").find("***Failed  Error regular expression found in output"),
              std::string::npos)
        << run.output;

    // Once the executable is newer than the listing, CTest lists it again.
    fs::last_write_time(executable, fs::file_time_type::clock::now());
    ToolRun listed = ctest({"-N"});
    // The colon before and the line feed after make this match the whole name.
    EXPECT_NE(listed.output.find(": fixture.renamed_after\n"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("renamed_before"), std::string::npos) << listed.output;
}

// A case table read from a directory when the program starts, as golden case
// files are: the listing and every case get the directory through
// ENVIRONMENT, and a file added to it is a test at the next CTest run, with
// no rebuild, because the directory is watched.
const char* const kDirectoryProject = R"(cmake_minimum_required(VERSION 3.25)
project(directory_check LANGUAGES CXX)
find_package(golden_runner CONFIG REQUIRED)
add_executable(fixture fixture.cpp)
target_link_libraries(fixture PRIVATE golden::runner golden::runner_main)
enable_testing()
golden_discover_cases(TARGET fixture ENVIRONMENT FIXTURE_CASE_DIR=${CMAKE_SOURCE_DIR}/cases
                      WATCH ${CMAKE_SOURCE_DIR}/cases)
)";

// Without FIXTURE_CASE_DIR the table is empty, so a listing made without the variable would show
// no tests. The entries are sorted because a directory iterator gives them in no fixed order.
const char* const kDirectoryFixture = R"(// One case per file of FIXTURE_CASE_DIR.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "golden/runner/cases/check.hpp"
#include "golden/runner/cases/suite_cases.hpp"

// Passes only where the case runs with the directory in its environment.
golden::FailureText from_directory() {
    golden::check(std::getenv("FIXTURE_CASE_DIR") != nullptr, "FIXTURE_CASE_DIR is not set for the case");
    return std::nullopt;
}

std::span<const golden::CaseDescriptor> golden::suite_cases() {
    static const std::vector<golden::CaseDescriptor> cases = [] {
        std::vector<golden::CaseDescriptor> table;
        if (const char* dir = std::getenv("FIXTURE_CASE_DIR")) {
            for (const auto& entry : std::filesystem::directory_iterator(dir)) {
                golden::CaseDescriptor desc;
                desc.name = "file_" + entry.path().stem().string();
                desc.kind = golden::CaseKind::Unit;
                desc.case_fn = &from_directory;
                table.push_back(desc);
            }
        }
        std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return table;
    }();
    return cases;
}
)";

TEST(DiscoverCasesFromADirectory, AFileAddedToTheWatchedDirectoryIsATestWithoutARebuild) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path source = scratch.path() / "project";
    const fs::path build = scratch.path() / "build";
    fs::create_directories(source / "cases");
    std::ofstream(source / "CMakeLists.txt") << kDirectoryProject;
    std::ofstream(source / "fixture.cpp") << kDirectoryFixture;
    // The case's name is "file_" and the file name without its extension, so one.txt becomes
    // file_one.
    std::ofstream(source / "cases" / "one.txt") << "one";
    ToolRun configured = run_program(GOLDEN_CMAKE_COMMAND, {"-S", source.string(), "-B", build.string(),
                                                            "-DCMAKE_CXX_COMPILER=" GOLDEN_CXX_COMPILER,
                                                            "-Dgolden_runner_DIR=" GOLDEN_BINARY_DIR "/golden_runner_package"});
    ASSERT_EQ(configured.exit_code, 0) << configured.output;
    ToolRun built = run_program(GOLDEN_CMAKE_COMMAND, {"--build", build.string()});
    ASSERT_EQ(built.exit_code, 0) << built.output;

    // This first listing is the one the added file must make out of date.
    ToolRun listed = run_program(GOLDEN_CTEST_COMMAND, {"--test-dir", build.string(), "-N"});
    EXPECT_NE(listed.output.find(": fixture.file_one\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("Total Tests: 1\n"), std::string::npos) << listed.output;

    // A new file; the directory's time is moved on so that it is surely newer
    // than the listing, whatever the file system's time resolution.
    std::ofstream(source / "cases" / "two.txt") << "two";
    fs::last_write_time(source / "cases", fs::file_time_type::clock::now() + std::chrono::seconds(2));
    // No build runs between adding the file and this call, so file_two can only come from listing
    // the unchanged executable again.
    ToolRun run = run_program(GOLDEN_CTEST_COMMAND, {"--test-dir", build.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("fixture.file_one ...."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("fixture.file_two ...."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("100% tests passed, 0 tests failed out of 2"), std::string::npos) << run.output;
}

TEST(ProjectCTest, ListsEveryRegisteredCaseAndCaseFileByNameBesideTheWholeSuite) {
    // The cases come from the registry and the case files of the project, so
    // that adding a case adds a test here without changing this one.
    std::vector<std::string> expected;
    for (const CaseDescriptor& descriptor : CaseRegistry) expected.push_back(descriptor.name);
    auto case_files = case_files::find_case_files(fs::path(GOLDEN_SOURCE_DIR) / "tests/golden/vesk/cases");
    ASSERT_TRUE(case_files.ok()) << case_files.error();
    for (std::size_t i = 0; i < case_files::case_file_count(case_files.value()); ++i) {
        expected.push_back(case_files::case_file_name(case_files.value(), i));
    }
    // With no case files found, the loop above would add nothing and the test would pass without
    // checking them.
    ASSERT_GT(case_files::case_file_count(case_files.value()), 0u);

    // The label keeps the whole-suite runs out: theirs is whole_suite, which "golden" does not
    // match, so they do not count in the total below.
    ToolRun listed = run_program(GOLDEN_CTEST_COMMAND, {"--test-dir", GOLDEN_BINARY_DIR, "-N", "-L", "golden"});
    ASSERT_EQ(listed.exit_code, 0) << listed.output;
    for (const std::string& name : expected) {
        EXPECT_NE(listed.output.find(": golden_vesk." + name + "\n"), std::string::npos) << name;
    }
    // The loop finds names that are missing; the total finds tests that nobody expects.
    EXPECT_NE(listed.output.find("Total Tests: " + std::to_string(expected.size()) + "\n"), std::string::npos)
        << listed.output;
}

// The two whole-suite runs carry the per-case tests' protections: a label of
// their own, a time limit with GOLDEN_CASE_TIMEOUT a tenth below it, explain
// mode, and no sharding variables; a sharded environment runs every case.
TEST(ProjectCTest, TheWholeSuiteRunsAreProtectedAsTheCasesAre) {
    // The anchors limit the match to the two whole-suite tests and leave out the many whose names
    // begin with golden_vesk.
    ToolRun shown = run_program(GOLDEN_CTEST_COMMAND, {"--test-dir", GOLDEN_BINARY_DIR, "--show-only=json-v1", "-R",
                                                       "^golden_(suite|case_files)$"});
    ASSERT_EQ(shown.exit_code, 0) << shown.output;
    const std::string unset_sharding = "TEST_TOTAL_SHARDS=unset:,TEST_SHARD_INDEX=unset:,TEST_SHARD_STATUS_FILE=unset:";
    // The two empty fields after the limit are the skip and fail expressions, which these runs do
    // not have. The case limit is again a tenth lower: 300 less 30 is 270.
    EXPECT_EQ(fixture::run_tool(kShowTests, shown.output).output,
              "golden_suite|whole_suite|300.0|||GOLDEN_EXPLAIN=1,GOLDEN_CASE_TIMEOUT=270|" + unset_sharding + "\n" +
                  "golden_case_files|whole_suite|300.0|||GOLDEN_CASE_FILES=" GOLDEN_PROJECT_DIR
                  "/tests/golden/vesk/cases,GOLDEN_EXPLAIN=1,GOLDEN_CASE_TIMEOUT=270|" +
                  unset_sharding + "\n");

    // -V makes CTest print the output of a passing test, which holds the summary line searched for
    // below.
    ToolRun sharded = run_program(GOLDEN_CTEST_COMMAND, {"--test-dir", GOLDEN_BINARY_DIR, "-V", "-R", "^golden_suite$"},
                                  {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "1"}});
    EXPECT_EQ(sharded.exit_code, 0) << sharded.output;
    const ToolRun listed = run_program(std::string(GOLDEN_BINARY_DIR) + "/golden_vesk", {"--list", "--format", "terse"});
    std::size_t cases = 0;
    // The terse listing ends the line of each case with ": test", so counting these gives the
    // number of cases without fixing it here.
    for (std::size_t at = listed.output.find(": test\n"); at != std::string::npos; at = listed.output.find(": test\n", at + 1)) {
        ++cases;
    }
    // A shard must be too small to pass for the whole: with nine cases, one shard of three would
    // hold about three and report "3 passed", not "9 passed".
    ASSERT_GT(cases, 3u) << listed.output;
    // The words before the number pin its first digit, so 9 is not found inside 19.
    const std::string all = "test result: ok. " + std::to_string(cases) + " passed;";
    EXPECT_NE(sharded.output.find(all), std::string::npos) << sharded.output;
}

}  // namespace
}  // namespace golden::suite
