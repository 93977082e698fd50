// The report files of a whole run of the fixture executable: the console
// report of every format stays as it is, the JSON file is the event stream
// that --format json prints, and the JUnit file (named by GOLDEN_JUNIT_FILE
// or by XML_OUTPUT_FILE) passes both schemas the repository keeps.
#include <gtest/gtest.h>

#include <regex>

#include "selftest/report_files_run.hpp"
#include "selftest/report_parsers.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/child_process.hpp"
#include "golden/sandbox_home.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;

struct FixtureRun {
    int exit_code = -1;
    std::string out;
};

FixtureRun run_fixture(std::vector<std::string> args, std::vector<EnvironmentEntry> env) {
    env.push_back({"TEST_UNSTABLE_OK", "1"});
    auto ran = run_captured(Command{std::string(GOLDEN_BINARY_DIR) + "/golden_fixture", std::move(args), env});
    EXPECT_TRUE(ran.ok());
    if (!ran.ok()) return {};
    return FixtureRun{exit_code_of(ran.value()), std::string(bytes_text(ran.value().stdout_bytes))};
}

// Times, thread ids and bench figures differ from run to run.
std::string without_numbers(const std::string& text) { return std::regex_replace(text, std::regex(R"(\d+)"), "#"); }

TEST(ReportFilesOfARun, TheConsoleReportStaysAsItIsBesideTheFiles) {
    const std::vector<std::string> serial = {"--test-threads", "1"};
    struct Row {
        const char* title;
        std::vector<std::string> args;
        const char* junit_variable;
    };
    const Row rows[] = {
        {"pretty", serial, "GOLDEN_JUNIT_FILE"},
        {"terse", {"-q", "--test-threads", "1"}, "XML_OUTPUT_FILE"},
        {"json", {"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}, "GOLDEN_JUNIT_FILE"},
        {"junit", {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"}, "GOLDEN_JUNIT_FILE"},
    };
    const FixtureRun json_stream = run_fixture(rows[2].args, {});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        SandboxHome scratch = check_ok(create_temporary_directory());
        const fs::path junit = scratch.path() / "report.xml";
        const fs::path json = scratch.path() / "report.json";
        const FixtureRun plain = run_fixture(row.args, {});
        const FixtureRun with_files =
            run_fixture(row.args, {{row.junit_variable, junit.string()}, {"GOLDEN_JSON_FILE", json.string()}});
        EXPECT_EQ(plain.exit_code, 101);
        EXPECT_EQ(with_files.exit_code, plain.exit_code);
        EXPECT_EQ(without_numbers(with_files.out), without_numbers(plain.out));
        EXPECT_EQ(without_numbers(testing::read_text(json)), without_numbers(json_stream.out));
        EXPECT_TRUE(fixture::is_json_event_stream(testing::read_text(json)));

        const std::string document = testing::read_text(junit);
        for (const char* piece :
             {"<testsuite name=\"golden_fixture\" package=\"golden_fixture\" id=\"0\"",
              "<testcase classname=\"selftest.fixture.fixture_cases\" name=\"failing::with_output\" "
              "file=\"selftest/fixture/fixture_cases.cpp\" time=\"",
              "<failure message=\"assertion `left == right` failed: numbers differ\" type=\"assert\">line one\n"
              "line two with ]]&gt; and &lt;? inside\n",
              "<failure message=\"the case returned a failure\" type=\"assert\">Error: the case returned a failure\n",
              "name=\"ignored::with_reason\" file=\"selftest/fixture/fixture_cases.cpp\" time=\"0\">"
              "<skipped message=\"needs a &quot;network&quot;\"/></testcase>\n",
              "name=\"ignored::without_reason\" file=\"selftest/fixture/fixture_cases.cpp\" time=\"0\">"
              "<skipped/></testcase>\n",
              "<system-out/>\n"}) {
            EXPECT_NE(document.find(piece), std::string::npos) << piece << "\nin:\n" << document;
        }
        EXPECT_TRUE(fixture::valid_against_ant_schema(junit));
        EXPECT_TRUE(fixture::valid_against_schema(junit, "junit-10.xsd"));
    }
}

// Both JUnit schemas the repository keeps accept the report file, broken off
// and ended. (The files the Windows executables write are checked against
// them from outside, by the host_parsers tests.)
using report_files_testing::ReportFilesRun;

TEST_F(ReportFilesRun, BothJunitSchemasAcceptTheFileBrokenOffAndEnded) {
    auto json_lines = std::make_shared<MemoryOutput>();
    run_three_cases(json_lines, [&] {
        EXPECT_TRUE(fixture::valid_against_ant_schema(junit_path()));
        EXPECT_TRUE(fixture::valid_against_schema(junit_path(), "junit-10.xsd"));
    });
    EXPECT_TRUE(fixture::valid_against_ant_schema(junit_path()));
    EXPECT_TRUE(fixture::valid_against_schema(junit_path(), "junit-10.xsd"));
}

// Ant's report page (its junit-noframes.xsl, from Debian's ant-optional, run
// by xsltproc) shows the suite as the package named after the executable,
// counts the skipped case and shows its reason and the failure's message.
TEST_F(ReportFilesRun, AntsReportPageShowsThePackageTheSkippedCaseAndTheMessages) {
    auto json_lines = std::make_shared<MemoryOutput>();
    run_three_cases(json_lines, [] {});
    const fixture::ToolAnswer page =
        fixture::run_tool("/usr/bin/xsltproc /usr/share/ant/etc/junit-noframes.xsl '" + junit_path().string() + "'", "");
    ASSERT_EQ(page.exit_status, 0) << page.output;
    // Blanks and line breaks between the cells vary; the text does not.
    const std::string text = std::regex_replace(page.output, std::regex(R"(>\s+<)"), "><");
    for (const std::string& shown :
         {std::string("<h3>Package golden_vesk</h3>"),
          // Tests, failures, errors, skipped of the summary.
          std::string("<td>3</td><td>1</td><td>0</td><td>1</td>"),
          std::string("<td>golden_deliver</td><td>Skipped</td><td>needs a \"live\" tool"),
          std::string("<td>golden_setup</td><td>Failure</td><td>assertion `left == right` failed: exit code mismatch for "
                      "setup")}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\nin:\n" << text;
    }
}

}  // namespace
}  // namespace golden::suite
