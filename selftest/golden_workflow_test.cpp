// The golden workflow of a developer through the real cases against the fake
// tool (golden_fake_tool): GOLDEN_EXPLAIN shows the run and the difference before the
// failure report, GOLDEN_APPROVE re-records the golden files (creating missing
// ones) while other checks still fail, and in explain mode a missing golden
// file says how to create it. The golden files live in a scratch copy of the golden directory,
// never in the project's own.
#include <gtest/gtest.h>

#include <map>

#include "selftest/suite_test_support.hpp"
#include "runner/base/output_limit.hpp"
#include "golden/platform/process.hpp"
#include "runner/platform/process_liveness.hpp"
#include "golden/golden_files.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/toolkit_settings.hpp"
#include "runner/values/utf8_path.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;
using testing::CaseRun;
using testing::fake_err;
using testing::fake_out;
using testing::read_text;
using testing::ScopedEnvironmentVariable;

const std::string kMissing = "<missing>";
const std::string kListHint = "No online listeners. Pass --all to include offline.";

std::string bytes_of(std::string_view text) { return render_value(Bytes(text.begin(), text.end())); }

// The start of explain mode's command line: the first environment entry, set
// as the system's own shell sets it.
std::string shown_home_entry() {
    return platform::native_shell() == platform::NativeShell::Cmd ? "  command: set \"HOME=" : "  command: HOME=";
}

struct WorkflowCase {
    const char* title;
    const char* case_name;
    std::vector<std::string> fake_actions;  // of the fake tool that stands in for vesk
    bool explain = false;
    bool approve = false;
    std::map<std::string, std::string> golden_before;  // file name -> content; the rest are missing
    bool passes = false;
    std::string message;                 // of the failed check
    std::vector<std::string> shown;      // in the case's output, in this order
    std::vector<std::string> not_shown;  // nowhere in the case's output
    std::map<std::string, std::string> golden_after;  // files that must then hold this (or be kMissing)
};

// "{missing}" stands for the read error of the missing golden file.
const std::string kStopAllMissing = "Failed to read {missing}";
const std::string kStopAllAdvice =
    "GOLDEN_EXPLAIN: the golden file tests/golden/vesk/stop_all.exitcode does not exist; to create it from what the "
    "tool does, run the case with GOLDEN_APPROVE=1, for example: GOLDEN_APPROVE=1 target/debug/golden_vesk --exact "
    "golden_stop_all\n";

const WorkflowCase workflow_cases[] = {
    {"explain: standard output differs by one word",
     "golden_list_empty",
     {fake_out("alpha\nbeta GAMMA\ndelta\n"), fake_err(kListHint + "\n")},
     true,
     false,
     {{"list_empty.exitcode", "0\n"}, {"list_empty.stdout", "alpha\nbeta gamma\ndelta\n"}},
     false,
     // In words first, which stream differs from which golden file; the byte
     // lists after it, as in default mode.
     "assertion `left == right` failed: standard output differs from tests/golden/vesk/list_empty.stdout\n"
     "  left: " + bytes_of("alpha\nbeta GAMMA\ndelta\n") + "\n right: " + bytes_of("alpha\nbeta gamma\ndelta\n"),
     // What differs and the diff lead; the tool run follows.
     {"GOLDEN_EXPLAIN: standard output differs from tests/golden/vesk/list_empty.stdout:\n"
      "--- tests/golden/vesk/list_empty.stdout\n+++ standard output of the tool\n"
      "@@ -1,3 +1,3 @@\n alpha\n-beta gamma\n+beta GAMMA\n delta\n",
      "GOLDEN_EXPLAIN: the tool run of this case\n", shown_home_entry(),
      std::string("golden_fake_tool") + GOLDEN_EXECUTABLE_SUFFIX + " list\n",
      "  ended with: exit code 0\n", "  standard output, 23 bytes:\n    alpha\n    beta GAMMA\n    delta\n",
      "  standard error, 52 bytes:\n    " + kListHint + "\n",
      "panicked at tests/golden_vesk.cpp:"},
     {},
     {}},
    {"explain: the exit code differs",
     "golden_stop_all",
     {fake_out("out\n"), fake_err("err\n"), "exit 3"},
     true,
     false,
     {{"stop_all.exitcode", "0\n"}},
     false,
     "assertion `left == right` failed: exit code mismatch for stop_all\n  left: 3\n right: 0",
     {"GOLDEN_EXPLAIN: the exit code differs from tests/golden/vesk/stop_all.exitcode, which holds 0\n",
      "GOLDEN_EXPLAIN: the tool run of this case\n", "  ended with: exit code 3\n",
      "  standard output, 4 bytes:\n    out\n", "  standard error, 4 bytes:\n    err\n",
      "panicked at tests/golden_vesk.cpp:"},
     {},
     {}},
    {"explain: the tool is killed by a signal",
     "golden_stop_all",
     {fake_out("partial"), selftest::fake_tool_crash().action},
     true,
     false,
     {{"stop_all.exitcode", "0\n"}},
     false,
     "assertion `left == right` failed: exit code mismatch for stop_all\n  left: " +
         std::to_string(selftest::fake_tool_crash().exit_code) + "\n right: 0",
     {"  ended with: " + selftest::fake_tool_crash().ending + "\n",
      "  standard output, 7 bytes:\n    partial\n    [no line feed at the end]\n", "  standard error, 0 bytes: empty\n",
      "panicked at tests/golden_vesk.cpp:"},
     {},
     {}},
    {"explain: the golden file is missing",
     "golden_stop_all",
     {"exit 0"},
     true,
     false,
     {},
     false,
     kStopAllMissing,
     {kStopAllAdvice, "GOLDEN_EXPLAIN: the tool run of this case\n", "  ended with: exit code 0\n",
      "panicked at tests/golden_vesk.cpp:"},
     {},
     {{"stop_all.exitcode", kMissing}}},
    {"no mode: a missing golden file fails with the read error alone, without advice",
     "golden_stop_all",
     {"exit 0"},
     false,
     false,
     {},
     false,
     kStopAllMissing,
     {"panicked at tests/golden_vesk.cpp:"},
     {"GOLDEN_EXPLAIN:", "GOLDEN_APPROVE:", "does not exist"},
     {{"stop_all.exitcode", kMissing}}},
    {"no mode: a standard-output mismatch shows the report alone",
     "golden_list_empty",
     {fake_out("alpha\n"), fake_err(kListHint + "\n")},
     false,
     false,
     {{"list_empty.exitcode", "0\n"}, {"list_empty.stdout", "beta\n"}},
     false,
     "assertion `left == right` failed\n  left: " + bytes_of("alpha\n") + "\n right: " + bytes_of("beta\n"),
     {},
     {"GOLDEN_EXPLAIN:", "GOLDEN_APPROVE:"},
     {}},
    {"approve: missing golden files are created",
     "golden_list_empty",
     {fake_out("fresh\n"), fake_err(kListHint + "\n")},
     false,
     true,
     {},
     true,
     "",
     {"GOLDEN_APPROVE: created tests/golden/vesk/list_empty.exitcode\n"
      "--- /dev/null\n+++ tests/golden/vesk/list_empty.exitcode\n@@ -0,0 +1 @@\n+0\n",
      "GOLDEN_APPROVE: created tests/golden/vesk/list_empty.stdout\n"
      "--- /dev/null\n+++ tests/golden/vesk/list_empty.stdout\n@@ -0,0 +1 @@\n+fresh\n"},
     {},
     {{"list_empty.exitcode", "0\n"}, {"list_empty.stdout", "fresh\n"}}},
    {"approve: golden files that differ are rewritten",
     "golden_list_empty",
     {fake_out("alpha\nbeta GAMMA\n"), fake_err(kListHint + "\n"), "exit 4"},
     false,
     true,
     {{"list_empty.exitcode", "0\n"}, {"list_empty.stdout", "alpha\nbeta gamma\n"}},
     true,
     "",
     {"GOLDEN_APPROVE: rewrote tests/golden/vesk/list_empty.exitcode\n"
      "--- tests/golden/vesk/list_empty.exitcode\n+++ tests/golden/vesk/list_empty.exitcode\n"
      "@@ -1 +1 @@\n-0\n+4\n",
      "GOLDEN_APPROVE: rewrote tests/golden/vesk/list_empty.stdout\n"
      "--- tests/golden/vesk/list_empty.stdout\n+++ tests/golden/vesk/list_empty.stdout\n"
      "@@ -1,2 +1,2 @@\n alpha\n-beta gamma\n+beta GAMMA\n"},
     {},
     {{"list_empty.exitcode", "4\n"}, {"list_empty.stdout", "alpha\nbeta GAMMA\n"}}},
    {"approve: an empty standard output is recorded as an empty file",
     "golden_list_empty",
     {fake_err(kListHint + "\n")},
     false,
     true,
     {{"list_empty.exitcode", "0\n"}},
     true,
     "",
     {"GOLDEN_APPROVE: created tests/golden/vesk/list_empty.stdout (empty)\n"},
     {"list_empty.exitcode"},
     {{"list_empty.exitcode", "0\n"}, {"list_empty.stdout", ""}}},
    {"approve: a file that already agrees is left alone, however it writes the number",
     "golden_stop_all",
     {"exit 0"},
     false,
     true,
     {{"stop_all.exitcode", " +0 "}},
     true,
     "",
     {},
     {"GOLDEN_APPROVE:"},
     {{"stop_all.exitcode", " +0 "}}},
    {"approve with explain: a stderr-marker failure still fails and is explained",
     "golden_setup",
     {fake_out("READY:testid\n")},
     true,
     true,
     {{"setup.exitcode", "0\n"}},
     false,
     "setup stderr should contain 'READY:testid', got: ",
     {"GOLDEN_EXPLAIN: the tool run of this case\n", "  standard output, 13 bytes:\n    READY:testid\n",
      "panicked at tests/golden_vesk.cpp:"},
     {"GOLDEN_APPROVE:"},
     {{"setup.exitcode", "0\n"}}},
    {"approve: the exit code is re-recorded and a later marker check still fails",
     "golden_unknown_cmd",
     {"exit 2"},
     false,
     true,
     {{"unknown_cmd.exitcode", "1\n"}},
     false,
     "unknown_cmd stderr should mention 'foobar', got: ",
     {"GOLDEN_APPROVE: rewrote tests/golden/vesk/unknown_cmd.exitcode\n", "panicked at tests/golden_vesk.cpp:"},
     {},
     {{"unknown_cmd.exitcode", "2\n"}}},
};

std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string file_state(const fs::path& file) { return fs::exists(file) ? read_text(file) : kMissing; }

TEST(GoldenWorkflow, ExplainAndApproveThroughTheRealCasesAgainstFakeTools) {
    for (const WorkflowCase& c : workflow_cases) {
        SCOPED_TRACE(c.title);
        SandboxHome scratch = check_ok(create_temporary_directory());
        const fs::path golden = scratch.path() / "tests/golden/vesk";
        fs::create_directories(golden);
        for (const auto& [name, content] : c.golden_before) std::ofstream(golden / name, std::ios::binary) << content;

        ScopedGoldenRoot root(scratch.path());
        ToolkitSettingsScope modes(ToolkitSettings{.approve = c.approve, .explain = c.explain});
        testing::ScopedFakeVesk fake(c.fake_actions);
        CaseRun run = testing::run_registered_case(c.case_name);

        EXPECT_EQ(run.passed, c.passes) << run.captured;
        if (!c.passes) {
            // Messages that end in "got: " are followed by the tool's standard error.
            const std::string message =
                replaced(c.message, "{missing}",
                         golden_file("stop_all", ".exitcode").string() + ": " + message_text(selftest::missing_file_error()));
            EXPECT_EQ(run.message.substr(0, message.size()), message);
        }
        std::size_t from = 0;
        for (const std::string& text : c.shown) {
            std::size_t at = run.captured.find(text, from);
            EXPECT_NE(at, std::string::npos) << "not shown (in this order): " << text << "\nin:\n" << run.captured;
            if (at != std::string::npos) from = at + text.size();
        }
        for (const std::string& text : c.not_shown) {
            EXPECT_EQ(run.captured.find(text), std::string::npos) << text << "\nin:\n" << run.captured;
        }
        for (const auto& [name, content] : c.golden_after) EXPECT_EQ(file_state(golden / name), content) << name;
        // Atomic writes leave no temporary files behind.
        for (const auto& entry : fs::directory_iterator(golden)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
        }
    }
}

// A delivery case whose bash is in no directory of PATH fails with the start
// error alone, as before; explain mode first names the program and each
// directory it was looked for in. No bash is needed: none is to be found.
TEST(GoldenWorkflow, AProgramThatIsNotFoundIsExplainedInExplainModeOnly) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path empty = scratch.path() / "no-programs-here";
    fs::create_directories(empty);
    const std::string empty_text = utf8_of(empty);
    for (bool explain : {false, true}) {
        SCOPED_TRACE(explain ? "GOLDEN_EXPLAIN=1" : "no mode");
        CaseRun run;
        {
            ScopedEnvironmentVariable path("PATH", empty_text);
            ToolkitSettingsScope mode(ToolkitSettings{.explain = explain});
            run = testing::run_registered_case("golden_deliver_no_target");
        }
        EXPECT_FALSE(run.passed);
        EXPECT_EQ(run.message, "deliver_no_target failed: " + describe(selftest::missing_file_error()));
        const std::size_t report = run.captured.find("panicked at tests/golden_vesk.cpp:");
        EXPECT_NE(report, std::string::npos) << run.captured;
        const std::size_t note = run.captured.find(
            "GOLDEN_EXPLAIN: the tool of this case could not be started: its program was not found\n  command: ");
        const std::size_t search =
            run.captured.find("  `bash` was looked for in each directory of PATH", note == std::string::npos ? 0 : note);
        const std::size_t directory = run.captured.find("    " + empty_text + "\n");
        if (explain) {
            EXPECT_NE(note, std::string::npos) << run.captured;
            EXPECT_LT(note, search) << run.captured;
            EXPECT_LT(search, directory) << run.captured;
            EXPECT_LT(directory, report) << run.captured;
        } else {
            EXPECT_EQ(run.captured.find("GOLDEN_EXPLAIN:"), std::string::npos) << run.captured;
        }
    }
}

// A run killed while it approved leaves a temporary beside the golden file;
// the next approving run removes it, but never one of a writer still running.
TEST(GoldenWorkflow, ApprovingRemovesTemporariesOfEndedWritersOnly) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path golden = scratch.path() / "tests/golden/vesk";
    fs::create_directories(golden);
    const std::string abandoned = ".stop_all.exitcode.tmp-2147483646-0";
    const std::string live = ".stop_all.exitcode.tmp-" + std::to_string(platform::current_process_id()) + "-7";
    for (const std::string& name : {abandoned, live}) std::ofstream(golden / name) << "1";
    std::ofstream(golden / "stop_all.exitcode", std::ios::binary) << "0\n";
    ScopedGoldenRoot root(scratch.path());
    ToolkitSettingsScope approve(ToolkitSettings{.approve = true});
    testing::ScopedFakeVesk fake({"exit 0"});
    CaseRun run = testing::run_registered_case("golden_stop_all");
    EXPECT_TRUE(run.passed) << run.message;
    EXPECT_NE(run.captured.find("GOLDEN_APPROVE: removed tests/golden/vesk/" + abandoned +
                                ", a temporary file whose writer had ended\n"),
              std::string::npos)
        << run.captured;
    EXPECT_FALSE(fs::exists(golden / abandoned));
    EXPECT_TRUE(fs::exists(golden / live));
    EXPECT_EQ(read_text(golden / "stop_all.exitcode"), "0\n");
}

// A tool that writes far more than the output limit: every place that shows
// its output (the marker checks' messages, the standard-output comparison,
// the explanation and its diff) shows a head and a tail with a count of what
// was left out, while the comparison itself still sees every byte.
TEST(GoldenWorkflow, LongOutputIsShownAsHeadAndTail) {
    const std::string e50(50, 'e');
    const std::string o50(50, 'o');
    struct Row {
        const char* title;
        const char* case_name;
        std::vector<std::string> fake_actions;
        std::size_t limit;  // GOLDEN_OUTPUT_LIMIT
        bool explain;
        std::string message;             // of the failed check, whole; explained runs are only measured
        std::vector<std::string> shown;  // in the case's output, in this order
        std::size_t most_captured;       // bytes of the case's output at most
    };
    const Row rows[] = {
        {"a marker check's message shows the standard error's head and tail",
         "golden_setup",
         {"err-fill 3000 e"},
         100,
         false,
         "setup stderr should contain 'READY:testid', got: " + e50 + "\n[... 2900 bytes left out ...]\n" + e50,
         {},
         2000},
        {"the default limit is 1 MiB of each stream",
         "golden_setup",
         {"err-fill 3000000 e"},
         kDefaultOutputLimit,
         false,
         "setup stderr should contain 'READY:testid', got: " + std::string(kDefaultOutputLimit / 2, 'e') +
             "\n[... 1951424 bytes left out ...]\n" + std::string(kDefaultOutputLimit / 2, 'e'),
         {},
         kDefaultOutputLimit + 2000},
        {"the standard-output comparison shows both values' heads and tails",
         "golden_list_empty",
         {"out-fill 3000 o", fake_err(kListHint + "\n")},
         10,
         false,
         "assertion `left == right` failed\n  left: [111, 111, 111, 111, 111, [... 2990 bytes left out ...], 111, 111, "
         "111, 111, 111]\n right: [111, 10]",
         {},
         2000},
        {"the explanation's excerpts and diff keep within the limit",
         "golden_list_empty",
         {"out-fill 3000 o", fake_err(kListHint + "\n")},
         100,
         true,
         "",
         // The diff leads, then the tool run.
         {"GOLDEN_EXPLAIN: standard output differs from tests/golden/vesk/list_empty.stdout:\n"
          "--- tests/golden/vesk/list_empty.stdout\n+++ standa\n[... ",
          " bytes left out ...]\n" + std::string(21, 'o') + "\n\\ No newline at end of file\n",
          "  standard output, 3000 bytes:\n    " + o50 + "\n    [... 2900 bytes left out ...]\n    " + o50 +
              "\n    [no line feed at the end]\n"},
         4000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        SandboxHome scratch = check_ok(create_temporary_directory());
        const fs::path golden = scratch.path() / "tests/golden/vesk";
        fs::create_directories(golden);
        std::ofstream(golden / "setup.exitcode", std::ios::binary) << "0\n";
        std::ofstream(golden / "list_empty.exitcode", std::ios::binary) << "0\n";
        std::ofstream(golden / "list_empty.stdout", std::ios::binary) << "o\n";

        ScopedGoldenRoot root(scratch.path());
        ToolkitSettingsScope explain(ToolkitSettings{.explain = row.explain});
        testing::ScopedFakeVesk fake(row.fake_actions);
        OutputLimitScope limit(row.limit);
        CaseRun run = testing::run_registered_case(row.case_name);

        EXPECT_FALSE(run.passed);
        if (row.explain) {
            EXPECT_LT(run.message.size(), 2000u) << run.message;
        } else {
            EXPECT_EQ(run.message, row.message);
        }
        std::size_t from = 0;
        for (const std::string& text : row.shown) {
            std::size_t at = run.captured.find(text, from);
            EXPECT_NE(at, std::string::npos) << "not shown (in this order): " << text << "\nin:\n" << run.captured;
            if (at != std::string::npos) from = at + text.size();
        }
        EXPECT_LE(run.captured.size(), row.most_captured);
    }
}

}  // namespace
}  // namespace golden::suite
