// The report files beside the console report: which variables name them, the
// JUnit timestamp and failure message, a run that ends or breaks off, and a
// file that cannot be written. (Both JUnit schemas the repository keeps:
// posix/report_files_run_test.cpp.)
#include "runner/report/report_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "runner/platform/process_liveness.hpp"
#include "runner/report/json_report.hpp"
#include "selftest/report_files_run.hpp"
#include "selftest/report_parsers.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/sandbox_home.hpp"
#include "golden_build_paths.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;
using suite::SandboxHome;
using report_files_testing::completed_case;
using report_files_testing::kFailureOutput;
using report_files_testing::ReportFilesRun;

// Follows the report files from the environment variables that name them to the bytes on disk. The
// first tests are tables over functions that pick the paths and form the timestamp, failure
// message and class name. The ReportFilesRun tests then drive a ReportFiles object in a scratch
// directory, through open, the run's start, its cases and its end or break-off, and read the files
// back. A JSON report kept in memory receives the same events, so the JSON file can be compared
// with it byte for byte.
TEST(ReportFilePaths, TheVariablesThatNameEachFile) {
    struct Row {
        const char* title;
        std::vector<std::pair<std::string, std::string>> environment;
        std::optional<fs::path> junit;
        // Compared just in rows that expect a JUnit path, so the text in the "none set" row has no
        // effect on the result.
        std::string junit_variable;
        std::optional<fs::path> json;
    };
    const Row rows[] = {
        {"none set", {}, std::nullopt, "XML_OUTPUT_FILE", std::nullopt},
        {"both of ours", {{"GOLDEN_JUNIT_FILE", "r.xml"}, {"GOLDEN_JSON_FILE", "r.json"}}, "r.xml",
         "GOLDEN_JUNIT_FILE", "r.json"},
        {"the build system's file alone", {{"XML_OUTPUT_FILE", "bazel/test.xml"}}, "bazel/test.xml",
         "XML_OUTPUT_FILE", std::nullopt},
        {"ours wins over the build system's", {{"XML_OUTPUT_FILE", "bazel/test.xml"}, {"GOLDEN_JUNIT_FILE", "r.xml"}},
         "r.xml", "GOLDEN_JUNIT_FILE", std::nullopt},
        {"empty values count as unset",
         {{"GOLDEN_JUNIT_FILE", ""}, {"XML_OUTPUT_FILE", "bazel/test.xml"}, {"GOLDEN_JSON_FILE", ""}},
         "bazel/test.xml", "XML_OUTPUT_FILE", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // The variables are set in a local object, so the table neither reads nor changes the
        // environment of the test process.
        Environment environment;
        for (const auto& [name, value] : row.environment) environment.set(name, value);
        ReportFilePaths paths = report_file_paths(environment);
        EXPECT_EQ(paths.junit, row.junit);
        if (row.junit) {
            EXPECT_EQ(paths.junit_variable, row.junit_variable);
        }
        EXPECT_EQ(paths.json, row.json);
        EXPECT_EQ(paths.any(), row.junit || row.json);
    }
}

TEST(JunitTimestamp, DateAndTimeInUtcWithoutAZone) {
    using namespace std::chrono;
    struct Row {
        sys_seconds when;
        const char* text;
    };
    const Row rows[] = {
        {sys_days{1970y / January / 1}, "1970-01-01T00:00:00"},
        {sys_days{2024y / February / 29} + hours(23) + minutes(59) + seconds(59), "2024-02-29T23:59:59"},
        {sys_days{2026y / December / 16} + hours(7) + minutes(5) + seconds(3), "2026-12-16T07:05:03"},
    };
    for (const Row& row : rows) EXPECT_EQ(junit_timestamp(row.when), row.text);
    // A fraction of a second is cut off, not rounded: 999 milliseconds past midnight still gives
    // 00:00:00.
    EXPECT_EQ(junit_timestamp(sys_days{2026y / December / 16} + milliseconds(999)), "2026-12-16T00:00:00");
}

TEST(FailedCheckMessage, TheFirstLineOfTheMessageThatFailedTheCase) {
    struct Row {
        const char* title;
        CompletedCase completed;
        // Empty when neither the outcome nor the output holds a failure message; plain printed
        // text is not taken for one.
        std::optional<std::string> message;
    };
    // A report's message is the line after its "panicked at" header. With two reports in the
    // output the later one counts, so the second row gives "second" and drops both "first" and
    // "more". Text the case returned is found by its "Error: " prefix, which is removed: "Error:
    // it broke" gives "it broke".
    const Row rows[] = {
        {"after the report's header, notes before it", completed_case("a", Outcome::failed(), kFailureOutput),
         "assertion `left == right` failed: exit code mismatch for setup"},
        {"the last report counts", completed_case("a", Outcome::failed(),
                                                  "\nthread 'x' (1) panicked at a.cpp:1:1:\nfirst\n"
                                                  "\nthread 'a' (2) panicked at b.cpp:2:2:\nsecond\nmore\n"),
         "second"},
        {"the outcome's own message", completed_case("a", Outcome::failed_with("did not panic\nat all")),
         "did not panic"},
        {"failure text the case returned", completed_case("a", Outcome::failed(), "printed\nError: it broke\nso\n"),
         "it broke"},
        {"only the returned failure text", completed_case("a", Outcome::failed(), "Error: it broke\n"), "it broke"},
        {"no report in the output", completed_case("a", Outcome::failed(), "just output\n"), std::nullopt},
        {"nothing captured", completed_case("a", Outcome::failed()), std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(failed_check_message(row.completed), row.message) << row.title;
}

TEST(JunitFileClassname, TheSourceFileOrTheCaseFilesDirectoryWithDots) {
    struct Row {
        const char* source_path;
        const char* classname;
    };
    // A source file loses its extension, while a .case file loses its whole last component, so the
    // cases of one directory share a class name. Both kinds of slash separate components, and a
    // leading one adds no empty part. In "golden.d/check" the dot belongs to the directory and is
    // not taken for an extension. "a.case" has no directory and "" has no path at all, so both
    // fall back to the suite name.
    const Row rows[] = {
        {"tests/golden_vesk.cpp", "tests.golden_vesk"},
        {"selftest/fixture/fixture_cases.cpp", "selftest.fixture.fixture_cases"},
        {"tests/golden/vesk/cases/list_all.case", "tests.golden.vesk.cases"},
        {"tests\\golden\\vesk\\cases\\list_all.case", "tests.golden.vesk.cases"},
        {"/tmp/run/cases/a.case", "tmp.run.cases"},
        {"cases.cpp", "cases"},
        {"golden.d/check", "golden.d.check"},
        {"a.case", "the_suite"},
        {"", "the_suite"},
    };
    for (const Row& row : rows) {
        CaseDescriptor desc;
        desc.source_path = row.source_path;
        EXPECT_EQ(junit_file_classname(desc, "the_suite"), row.classname) << row.source_path;
    }
}

// Without settings of its own the report file names its suite after the
// running executable (here the test program), on every system.
TEST_F(ReportFilesRun, TheSuiteIsNamedAfterTheExecutable) {
    ReportFilePaths paths;
    paths.junit = junit_path();
    // The fourth constructor argument, which files() uses to set the name "golden_vesk", is left
    // out here.
    ReportFiles report(std::move(paths), ReportSettings{}, "build-host");
    // The start of the run already writes the JUnit file, so it can be read while the report
    // object is still alive and no case has run.
    ASSERT_TRUE(report.report_run_start(0, std::nullopt).ok());
    const std::string document = suite::testing::read_text(junit_path());
    EXPECT_NE(document.find("<testsuite name=\"golden_selftest\" package=\"golden_selftest\" id=\"0\""),
              std::string::npos)
        << document;
}

// What a reader finds after two cases of a run: the files as the run
// started them, not rewritten after each case, and then the ended run.
TEST_F(ReportFilesRun, TheFilesAreWrittenAtTheStartAndAtTheEndNotAfterEachCase) {
    // Shared with the JSON report inside the helper, so its bytes stay readable here after that
    // report is gone.
    auto json_lines = std::make_shared<MemoryOutput>();
    // The callback runs after two results and before the third. A fatal assertion inside the
    // helper leaves just the helper, so the checks after this call run even then.
    run_three_cases(json_lines, [&] {
        const std::string stream = suite::testing::read_text(json_path());
        EXPECT_TRUE(json_lines->bytes().starts_with(stream)) << stream;
        // The memory stream already holds the events of two cases, while the file must hold the
        // run's first line alone. The prefix check above would also accept an empty file, so the
        // line is counted too.
        EXPECT_EQ(std::count(stream.begin(), stream.end(), '\n'), 1) << stream;
        const std::string document = suite::testing::read_text(junit_path());
        EXPECT_NE(document.find("<testsuite name=\"golden_vesk\" package=\"golden_vesk\""), std::string::npos)
            << document;
        // Two cases have ended by now, one of them failed, yet the counts are still those written
        // at the start.
        EXPECT_NE(document.find("tests=\"0\" skipped=\"0\" failures=\"0\""), std::string::npos) << document;
        EXPECT_EQ(document.find("<testcase"), std::string::npos) << document;
        EXPECT_TRUE(fixture::is_well_formed_xml(document));
    });

    EXPECT_EQ(suite::testing::read_text(json_path()), json_lines->bytes());
    EXPECT_TRUE(fixture::is_json_event_stream(json_lines->bytes()));
    const std::string document = suite::testing::read_text(junit_path());
    // The ignored case is a testcase of its own, skipped with its reason, and
    // counted among the tests.
    EXPECT_NE(document.find("tests=\"3\" skipped=\"1\" failures=\"1\" errors=\"0\" time=\"1.5\">"),
              std::string::npos)
        << document;
    // The quotes around "live" in the ignore reason must be escaped, or they would end the message
    // attribute early.
    EXPECT_NE(document.find("<testcase classname=\"tests.golden_vesk\" name=\"golden_deliver\" "
                            "file=\"tests/golden_vesk.cpp\" time=\"0\"><skipped message=\"needs a &quot;live&quot; "
                            "tool\"/></testcase>\n"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find("<system-out/>\n<system-err/>\n</testsuite>"), std::string::npos) << document;
    EXPECT_TRUE(fixture::is_well_formed_xml(document));
    // Renamed into place: no temporary file is left beside them.
    for (const auto& entry : fs::directory_iterator(scratch_.path())) {
        // Allowing just the two report names makes a leftover fail the test whatever it is called.
        EXPECT_TRUE(entry.path() == junit_path() || entry.path() == json_path()) << entry.path();
    }
}

TEST_F(ReportFilesRun, ARunBrokenOffLeavesWholeFilesWithTheCasesThatFinished) {
    auto json_lines = std::make_shared<MemoryOutput>();
    run_two_cases_unended(json_lines);
    EXPECT_EQ(suite::testing::read_text(json_path()), json_lines->bytes());
    // report_run_end is not called in this run, so the lines are checked as JSON without asking
    // for a complete event stream.
    EXPECT_TRUE(fixture::parses_as_json_lines(json_lines->bytes()));
    const std::string document = suite::testing::read_text(junit_path());
    // The pieces stop before the timestamp and the times and go on after them, because those
    // values change from run to run. The counts are those of the two finished cases, not of the
    // three announced at the start. The last piece is the "<&>" that the fixture appends to the
    // failure output, escaped as element text.
    for (const std::string& piece :
         {std::string("<testsuite name=\"golden_vesk\" package=\"golden_vesk\" id=\"0\" timestamp=\""),
          std::string("\" hostname=\"build-host\" tests=\"2\" skipped=\"0\" failures=\"1\" errors=\"0\" time=\""),
          std::string("<testcase classname=\"tests.golden_vesk\" name=\"golden_list_empty\" "
                      "file=\"tests/golden_vesk.cpp\" time=\""),
          std::string("<testcase classname=\"tests.golden_vesk\" name=\"golden_setup\" "
                      "file=\"tests/golden_vesk.cpp\" time=\""),
          std::string("<failure message=\"assertion `left == right` failed: exit code mismatch for setup\" "
                      "type=\"assert\">GOLDEN_EXPLAIN: the tool run of this case\n"),
          std::string("  left: 1\n right: 0\n"), std::string("&lt;&amp;&gt;</failure>")}) {
        EXPECT_NE(document.find(piece), std::string::npos) << piece << "\nin:\n" << document;
    }
    // Output of a passing case is not copied into the JUnit file.
    EXPECT_EQ(document.find("printed while passing"), std::string::npos) << document;
    EXPECT_TRUE(fixture::is_well_formed_xml(document));
    for (const auto& entry : fs::directory_iterator(scratch_.path())) {
        EXPECT_TRUE(entry.path() == junit_path() || entry.path() == json_path()) << entry.path();
    }
}

// However the two paths are spelled, one file cannot hold both reports: the
// run is refused before anything is written.
TEST_F(ReportFilesRun, OneFileForBothReportsIsRefused) {
    // The directory has to exist so that "sub/.." leads back to the scratch directory when the
    // system resolves the path.
    fs::create_directory(scratch_.path() / "sub");
    const fs::path existing = scratch_.path() / "existing";
    std::ofstream(existing) << "kept";
    struct Row {
        const char* title;
        fs::path junit;
        fs::path json;
    };
    // In the first two rows neither file exists yet, so asking the file system whether two
    // existing files are the same cannot settle it; the spellings have to be resolved as well.
    const Row rows[] = {
        {"a free name", scratch_.path() / "same", scratch_.path() / "same"},
        {"spelled two ways", scratch_.path() / "same", scratch_.path() / "sub" / ".." / "same"},
        {"an existing file", existing, scratch_.path() / "sub" / ".." / "existing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        ReportFilePaths paths;
        paths.junit = row.junit;
        paths.junit_variable = "XML_OUTPUT_FILE";
        paths.json = row.json;
        ReportFiles report(std::move(paths), ReportSettings{}, "build-host");
        IoStatus opened = report.open();
        ASSERT_TRUE(opened.failed());
        EXPECT_NE(opened.error().message.find("XML_OUTPUT_FILE and GOLDEN_JSON_FILE name one file, "),
                  std::string::npos)
            << opened.error().message;
        // Starting the run on the same object fails too, so a caller that goes on after the failed
        // open still writes nothing.
        EXPECT_TRUE(report.report_run_start(0, std::nullopt).failed());
        EXPECT_FALSE(fs::exists(scratch_.path() / "same"));
        // Opening the file for writing could have emptied it, so its old content shows that the
        // refusal came first.
        EXPECT_EQ(suite::testing::read_text(existing), "kept");
    }
}

// Temporaries of these report files whose writer was killed go when the
// files are opened; a running writer's, another file's and other names stay.
TEST_F(ReportFilesRun, OpeningRemovesTheTemporariesOfKilledRunsAndNothingElse) {
    const std::string live = std::to_string(platform::current_process_id());
    const std::string ended = "2147483646";  // beyond the largest process id
    // The names are built from the fixture's report.xml and report.json, since cleanup is limited
    // to temporaries of the files this object writes.
    const std::vector<std::string> abandoned = {".report.xml.tmp-" + ended + "-0", ".report.json.tmp-" + ended + "-7"};
    // In order: the writer still runs, the temporary belongs to another report, the name goes on
    // after the number, the leading dot is missing.
    const std::vector<std::string> kept = {".report.xml.tmp-" + live + "-0", ".other.xml.tmp-" + ended + "-0",
                                           ".report.xml.tmp-" + ended + "-0.bak", "report.xml.tmp-" + ended + "-0"};
    for (const auto& names : {abandoned, kept}) {
        for (const std::string& name : names) std::ofstream(scratch_.path() / name) << "partial";
    }
    // This name would qualify for removal if it were a file.
    fs::create_directory(scratch_.path() / (".report.json.tmp-" + ended + "-8"));
    ReportFiles report = files();
    // Opening alone does the cleanup; no run has to be started for it.
    IoStatus opened = report.open();
    ASSERT_TRUE(opened.ok()) << describe(opened.error());
    for (const std::string& name : abandoned) EXPECT_FALSE(fs::exists(scratch_.path() / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(scratch_.path() / name)) << name;
    EXPECT_TRUE(fs::is_directory(scratch_.path() / (".report.json.tmp-" + ended + "-8")));
}

TEST_F(ReportFilesRun, AFileThatCannotBeWrittenEndsTheRunWithAnErrorNamingItsVariable) {
    // The parent directory does not exist, and the report is expected to fail over that, not to
    // create it.
    const fs::path unwritable = scratch_.path() / "missing" / "report.xml";
    ReportFilePaths paths;
    paths.junit = unwritable;
    paths.junit_variable = "XML_OUTPUT_FILE";
    ReportFiles report(std::move(paths), ReportSettings{}, "build-host");
    // open is not called first, so the start of the run has to report the failure itself.
    IoStatus started = report.report_run_start(0, std::nullopt);
    ASSERT_TRUE(started.failed());
    EXPECT_EQ(started.error().kind, IoErrorKind::NotFound);
    // Searching backwards from position 0 can match just at the start, so this tests for a prefix.
    // The system's own error text after it is left unchecked because it differs between platforms.
    EXPECT_EQ(started.error().message.rfind("cannot write the report file " + unwritable.string() +
                                                " named by XML_OUTPUT_FILE: ",
                                            0),
              0u)
        << started.error().message;
    // Neither the missing directory nor a temporary file may have been created on the way to the
    // error.
    EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

}  // namespace
}  // namespace golden
