// A run of three cases through the report files and a JSON report beside
// them, looked at or broken off after two: the fixture of the report-file
// tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "golden/sandbox_home.hpp"
#include "runner/report/json_report.hpp"
#include "runner/report/report_files.hpp"
#include "selftest/case_table_fixture.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden::report_files_testing {

inline CompletedCase completed_case(std::string name, Outcome outcome, std::string output = "") {
    CompletedCase completed;
    completed.desc = fixture::marked(fixture::plain_case(std::move(name)));
    completed.outcome = std::move(outcome);
    completed.output = std::move(output);
    return completed;
}

inline const std::string kFailureOutput =
    "GOLDEN_EXPLAIN: the tool run of this case\n  command: vesk list\n"
    "\nthread 'golden_setup' (4242) panicked at tests/golden_vesk.cpp:42:5:\n"
    "assertion `left == right` failed: exit code mismatch for setup\n  left: 1\n right: 0\n"
    "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n";

class ReportFilesRun : public ::testing::Test {
protected:
    ReportFiles files() {
        ReportFilePaths paths;
        paths.junit = junit_path();
        paths.junit_variable = "GOLDEN_JUNIT_FILE";
        paths.json = json_path();
        return ReportFiles(std::move(paths), ReportSettings{}, "build-host", JunitFileSettings{"golden_vesk"});
    }
    std::filesystem::path junit_path() const { return scratch_.path() / "report.xml"; }
    std::filesystem::path json_path() const { return scratch_.path() / "report.json"; }

    // A run of three cases, one passing, one failing and one ignored (with a
    // reason), through the report files and through a JSON report into
    // `json_lines` beside them. `between` is called when two of them have ended, with the run
    // not yet ended; the run ends after it.
    void run_three_cases(const std::shared_ptr<MemoryOutput>& json_lines, const std::function<void()>& between) {
        ReportFiles report = files();
        JsonReport json(ReportSink::plain(json_lines), ReportSettings{});
        run_two_cases(report, json);
        between();

        RunSummary summary;
        summary.total = 3;
        summary.passed = 1;
        summary.failed = 1;
        summary.ignored = 1;
        summary.exec_time = std::chrono::milliseconds(1500);
        CompletedCase ignored = completed_case("golden_deliver", Outcome::ignored());
        fixture::change_descriptor(ignored.desc, [](CaseDescriptor& desc) {
            desc.ignore = true;
            desc.ignore_message = "needs a \"live\" tool";
        });
        for (ReportFormatter* formatter : std::initializer_list<ReportFormatter*>{&report, &json}) {
            ASSERT_TRUE(formatter->report_case_result(ignored).ok());
            auto verdict = formatter->report_run_end(summary);
            ASSERT_TRUE(verdict.ok());
            EXPECT_FALSE(verdict.value());
        }
    }

    // The same run broken off after two cases, as an interruption leaves it.
    void run_two_cases_unended(const std::shared_ptr<MemoryOutput>& json_lines) {
        ReportFiles report = files();
        JsonReport json(ReportSink::plain(json_lines), ReportSettings{});
        run_two_cases(report, json);
        IoStatus written = report.write_unended();
        ASSERT_TRUE(written.ok()) << describe(written.error());
    }

    // The run's start and two cases, one passing and one failing.
    static void run_two_cases(ReportFiles& report, JsonReport& json) {
        const CompletedCase passed = completed_case("golden_list_empty", Outcome::ok(), "printed while passing\n");
        const CompletedCase failed = completed_case("golden_setup", Outcome::failed(), kFailureOutput + "<&>");
        for (ReportFormatter* formatter : std::initializer_list<ReportFormatter*>{&report, &json}) {
            ASSERT_TRUE(formatter->report_run_start(3, std::nullopt).ok());
            for (const CompletedCase* completed : {&passed, &failed}) {
                ASSERT_TRUE(formatter->report_case_start(completed->desc).ok());
                ASSERT_TRUE(formatter->report_case_result(*completed).ok());
            }
        }
    }

    suite::SandboxHome scratch_ = check_ok(suite::create_temporary_directory());
};

}  // namespace golden::report_files_testing
