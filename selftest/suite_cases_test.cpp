// The golden cases themselves: the registry and its source positions, and the
// exact failures a misbehaving tool causes, run with fake tools through
// VESK_BINARY the way the runner runs them.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "selftest/suite_test_support.hpp"
#include "tests/golden_vesk.hpp"
#include "golden/golden_files.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/tool_launcher.hpp"
#include "tests/golden_vesk_profile.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;
using testing::CaseRun;
using testing::run_registered_case;

std::vector<std::string> source_lines() {
    // Reads the file in the source tree at run time, so the registry built into this program is
    // compared with the source as it stands. A file that cannot be opened gives no lines. Line n
    // of the file is element n - 1.
    std::ifstream in(fs::path(GOLDEN_SOURCE_DIR) / "tests/golden_vesk.cpp");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(CaseRegistry, IntegrationCasesWithUniqueNamesSortedByName) {
    std::set<std::string> names;
    for (const CaseDescriptor& descriptor : CaseRegistry) {
        names.insert(descriptor.name);
        EXPECT_TRUE(descriptor.name.starts_with("golden_")) << descriptor.name;
        EXPECT_FALSE(descriptor.ignore);
        EXPECT_FALSE(descriptor.ignore_message.has_value());
        EXPECT_EQ(descriptor.source_path, "tests/golden_vesk.cpp");
        EXPECT_EQ(descriptor.should_panic.mode, PanicExpectation::None);
        EXPECT_EQ(descriptor.kind, CaseKind::Integration);
        EXPECT_TRUE(std::holds_alternative<CaseFn>(descriptor.case_fn));
    }
    // A set keeps equal names once, so two cases with the same name would make it smaller than the
    // registry.
    EXPECT_EQ(names.size(), CaseRegistry.size());
    // The nine scenarios of the suite are among them.
    for (const char* scenario : {"golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target",
                                 "golden_list_empty", "golden_session_resume_empty", "golden_setup",
                                 "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"}) {
        EXPECT_EQ(names.count(scenario), 1u) << scenario;
    }
    // Equal neighbours would pass this check, as neither is less than the other. Together with the
    // uniqueness check above it means strictly rising names.
    EXPECT_TRUE(std::is_sorted(CaseRegistry.begin(), CaseRegistry.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
}

TEST(CaseRegistry, HoldsEveryMarkerOfTheSource) {
    // A marker placed after the registry's definition would be missing from it.
    std::size_t markers = 0;
    for (const std::string& line : source_lines()) {
        // Only a marker in the first column counts, so one that is indented or stands behind a
        // comment sign is passed over.
        if (line.starts_with("GOLDEN_CASE(") || line.starts_with("GOLDEN_BENCH(")) ++markers;
    }
    EXPECT_EQ(markers, CaseRegistry.size());
}

TEST(CaseRegistry, EveryPositionPointsAtTheCaseNameInTheSource) {
    std::vector<std::string> lines = source_lines();
    // Reports an unreadable source file as such, before the position checks fail for each case.
    ASSERT_FALSE(lines.empty());
    for (const CaseDescriptor& descriptor : CaseRegistry) {
        // Lines count from 1 and are used as an index below, so both bounds are asserted first.
        ASSERT_GE(descriptor.start_line, 1u);
        ASSERT_LE(descriptor.start_line, lines.size()) << descriptor.name;
        EXPECT_EQ(descriptor.end_line, descriptor.start_line);
        EXPECT_EQ(descriptor.end_col - descriptor.start_col, descriptor.name.size());
        const std::string& line = lines[descriptor.start_line - 1];
        // Columns count from 1 and end_col lies one past the name. For GOLDEN_CASE(golden_setup at
        // the start of a line, the name runs from column 13 to 25, so substr(12, 12) yields it.
        EXPECT_EQ(line.substr(descriptor.start_col - 1, descriptor.end_col - descriptor.start_col), descriptor.name)
            << "line " << descriptor.start_line << ": " << line;
    }
}

TEST(CaseRegistry, CasesStandInTheSourceInTheirScenarioOrder) {
    std::vector<const CaseDescriptor*> by_line;
    for (const CaseDescriptor& descriptor : CaseRegistry) by_line.push_back(&descriptor);
    // The registry is sorted by name, so the source order has to be restored by line. Pointers are
    // sorted because the registry itself must keep its order.
    std::sort(by_line.begin(), by_line.end(), [](auto a, auto b) { return a->start_line < b->start_line; });
    // The nine scenarios in their order; cases added later may stand anywhere.
    const std::set<std::string> scenarios = {"golden_list_empty",       "golden_unknown_cmd",
                                             "golden_stop_nonexistent", "golden_cleanup_session_empty",
                                             "golden_session_resume_empty", "golden_setup",
                                             "golden_deliver",          "golden_deliver_no_target",
                                             "golden_stop_all"};
    std::vector<std::string> order;
    for (const CaseDescriptor* descriptor : by_line) {
        if (scenarios.count(descriptor->name) != 0) order.push_back(descriptor->name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"golden_list_empty", "golden_unknown_cmd", "golden_stop_nonexistent",
                                               "golden_cleanup_session_empty", "golden_session_resume_empty",
                                               "golden_setup", "golden_deliver", "golden_deliver_no_target",
                                               "golden_stop_all"}));
}

// The fake tool standing in for vesk, doing the actions given last, while
// the test lives.
class FakeTool : public ::testing::Test {
protected:
    // The fake is made only when a test asks for it. A second call would remove the earlier fake
    // before setting up the new one.
    void use_fake(const std::vector<std::string>& actions) { fake_.emplace(actions); }

    // The report the failed check wrote carries its message.
    static void expect_failure(const CaseRun& run, const std::string& message) {
        // Looks in two places: the message of the failed case must match exactly, while the
        // captured output need only contain it somewhere.
        EXPECT_FALSE(run.passed);
        EXPECT_EQ(run.message, message);
        EXPECT_NE(run.captured.find(message), std::string::npos) << run.captured;
    }

    SandboxHome scripts_ = check_ok(create_temporary_directory());
    std::optional<testing::ScopedFakeVesk> fake_;
    // Declared last, so it is destroyed first: the setting it holds ends before the fake tool and
    // the directory go.
    std::optional<ToolkitSettingsScope> binary_;
};

TEST_F(FakeTool, SetupMarkerOnStandardOutputFailsTheStderrCheckShowingAllOfStderr) {
    // The marker is there but on the wrong stream. The expected message quotes both stderr lines
    // with the final newline, so shortened or trimmed output would fail.
    use_fake({testing::fake_out("READY:testid\n"), testing::fake_err("line one\nline two\n")});
    expect_failure(run_registered_case("golden_setup"),
                   "setup stderr should contain 'READY:testid', got: line one\nline two\n");
}

TEST_F(FakeTool, WrongExitCodeFailsWithBothValues) {
    use_fake({"exit 3"});
    std::int32_t golden = golden_exit_code("list_empty");
    // If the recorded code were 3, the fake's exit would match it and the case would not fail as
    // this test needs.
    ASSERT_NE(golden, 3);
    // The left value is what the tool returned and the right one is what the golden file records.
    expect_failure(run_registered_case("golden_list_empty"),
                   "assertion `left == right` failed: exit code mismatch for list_empty\n  left: 3\n right: " +
                       std::to_string(golden));
}

TEST_F(FakeTool, MissingReadyFileFailsSetupAfterTheMarkerCheck) {
    // The marker is on the right stream, so the case gets past that check and fails on the file
    // the fake never makes.
    use_fake({testing::fake_err("READY:testid\n")});
    expect_failure(run_registered_case("golden_setup"),
                   "assertion failed: home.path().join(\".zeb/veskery/testid/ready\").exists()");
}

TEST_F(FakeTool, SetupPassesWhenTheToolMakesTheReadyFileUnderZebHome) {
    // The directory must exist before the file is written into it. ${2} is the tool's second
    // argument, here testid. The case looks under .zeb in its home while the fake writes under
    // ZEB_HOME, so passing shows that both name the same place.
    use_fake({"mkdir ${ZEB_HOME}/veskery/${2}", "write-file ${ZEB_HOME}/veskery/${2}/ready", "err READY:${2}\\n"});
    CaseRun run = run_registered_case("golden_setup");
    EXPECT_TRUE(run.passed) << run.message;
    EXPECT_EQ(run.captured, "");
}

TEST_F(FakeTool, UnknownCommandWithoutTheNameFailsBeforeTheUsageCheck) {
    // The usage text is present and only the name is missing, so the failure can be told from one
    // of the usage check.
    use_fake({testing::fake_err("Usage: tool <command>\n"), "exit 2"});
    expect_failure(run_registered_case("golden_unknown_cmd"),
                   "unknown_cmd stderr should mention 'foobar', got: Usage: tool <command>\n");
}

TEST_F(FakeTool, SandboxIsRemovedAfterAFailedCase) {
    // The failed check quotes stderr, which is how the test learns the path of a sandbox it has no
    // other access to. There is no newline at the end, so the rest of the message is exactly the
    // path.
    use_fake({"err ${HOME}"});
    CaseRun run = run_registered_case("golden_setup");
    const std::string prefix = "setup stderr should contain 'READY:testid', got: ";
    // The path is cut out by the prefix's length, which makes sense only if the message does start
    // with it.
    ASSERT_TRUE(run.message.starts_with(prefix)) << run.message;
    fs::path home = run.message.substr(prefix.size());
    EXPECT_TRUE(home.filename().string().starts_with(".tmp")) << home;
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home)));
}

// Read-only files and directories the tool leaves in the sandbox home do
// not keep it from being removed, and the removal warns of nothing.
TEST_F(FakeTool, SandboxIsRemovedWhateverReadOnlyEntriesTheToolLeft) {
    // Works from the inside out: contents are written first and then locked, the inner directory
    // before the outer one, since a read-only directory may refuse new entries. HOME is printed
    // last so the test can find the sandbox.
    use_fake({"mkdir ${HOME}/locked/inner", "write-file ${HOME}/locked/inner/kept x", "read-only ${HOME}/locked/inner/kept",
              "read-only ${HOME}/locked/inner", "read-only ${HOME}/locked", "write-file ${HOME}/plain y",
              "read-only ${HOME}/plain", "err ${HOME}"});
    CaseRun run = run_registered_case("golden_setup");
    const std::string prefix = "setup stderr should contain 'READY:testid', got: ";
    ASSERT_TRUE(run.message.starts_with(prefix)) << run.message;
    fs::path home = run.message.substr(prefix.size());
    EXPECT_FALSE(fs::exists(fs::symlink_status(home))) << home;
    EXPECT_EQ(run.captured.find("warning"), std::string::npos) << run.captured;
}

TEST_F(FakeTool, EmptyVeskBinaryFailsWithTheLaunchMessage) {
    // Held in the fixture, so the setting lasts through the case and is undone when the test ends.
    binary_.emplace(testing::tool_path_setting("VESK_BINARY", ""));
    // The expected text names the command with its arguments. The error part comes from a helper,
    // so the test holds no system error text of its own.
    expect_failure(run_registered_case("golden_stop_nonexistent"),
                   "failed to run vesk.sh stop nosuchid: " + describe(selftest::missing_file_error()));
}

// The pipeline of golden_deliver runs the default tool; these need its build,
// and a bash for the pipeline (the stand-in where none can be started).
class FakeSetupBeforeRealDelivery : public FakeTool {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!fs::exists(default_tool_path())) GTEST_SKIP() << "no tool build at " << default_tool_path();
    }

    // Every run of the fake tool is logged, one line of arguments each.
    void use_logging_fake(std::vector<std::string> then) {
        // The log action goes first because an exit action in `then` would end the fake before a
        // later one ran. A run with the arguments setup recvr adds the line "setup recvr".
        then.insert(then.begin(), "append " + testing::fake_word(log().string()) + " ${*}\\n");
        use_fake(then);
    }

    // Lies outside the case's sandbox, so it can still be read once that has been removed.
    fs::path log() const { return scripts_.path() / "runs.log"; }

    testing::ScopedBashForPipelines bash_;
};

TEST_F(FakeSetupBeforeRealDelivery, DeliverPassesWhenSetupExitsNonZeroAndStopsAfterwards) {
    // The fake hands its arguments to the real tool, so the receiver is truly set up, and then
    // exits with 7. The case must not mind that code.
    use_logging_fake({"run " + testing::fake_word(default_tool_path().string()), "exit 7"});
    CaseRun run = run_registered_case("golden_deliver");
    EXPECT_TRUE(run.passed) << run.message;
    // The delivery itself is not in the log, because the pipeline starts the default tool and not
    // the fake.
    EXPECT_EQ(testing::read_text(log()), "setup recvr\nstop recvr\n");
}

TEST_F(FakeSetupBeforeRealDelivery, FailedDeliveryLeavesTheFinalStopOut) {
    // Nothing is registered, so the real tool refuses the delivery.
    use_logging_fake({"exit 0"});
    CaseRun run = run_registered_case("golden_deliver");
    EXPECT_FALSE(run.passed);
    EXPECT_TRUE(run.message.starts_with("assertion `left == right` failed: exit code mismatch for deliver\n"))
        << run.message;
    // The failed check ends the case at once, so no "stop recvr" line follows.
    EXPECT_EQ(testing::read_text(log()), "setup recvr\n");
}

TEST_F(FakeSetupBeforeRealDelivery, DeliverNoTargetIgnoresVeskBinary) {
    // Had the fake been used, its code 99 and a line in the log would both give it away.
    use_logging_fake({"exit 99"});
    CaseRun run = run_registered_case("golden_deliver_no_target");
    EXPECT_TRUE(run.passed) << run.message;
    // The first run of the fake would create the log, so its absence shows that the fake was never
    // started.
    EXPECT_FALSE(fs::exists(log()));
}

TEST(GoldenCases, AllNinePassTogetherAgainstTheStandInEachInItsOwnSandbox) {
    if (!fs::exists(default_tool_path())) GTEST_SKIP() << "no tool build at " << default_tool_path();
    // Leaves VESK_BINARY unset, so a value in the calling environment cannot replace the default
    // tool. It is set before the threads start and lasts until they have been joined.
    ToolkitSettingsScope binary{testing::tool_path_setting("VESK_BINARY", std::nullopt)};
    testing::ScopedBashForPipelines bash;
    // Sized in full beforehand: each thread writes only its own element and the vector never
    // grows, so no lock is needed.
    std::vector<CaseRun> runs(CaseRegistry.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < CaseRegistry.size(); ++i) {
        // `i` is captured by value because the loop changes it while the threads run; `runs` is
        // shared by reference and outlives them.
        threads.emplace_back([&runs, i] { runs[i] = run_registered_case(CaseRegistry[i].name); });
    }
    // The results may be read only after all threads have ended.
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_TRUE(runs[i].passed) << CaseRegistry[i].name << ": " << runs[i].message;
        // A passing case writes nothing, so text here would mean that a case reported something or
        // received another thread's output.
        EXPECT_EQ(runs[i].captured, "") << CaseRegistry[i].name;
    }
}

}  // namespace
}  // namespace golden::suite
