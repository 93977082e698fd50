// JunitReport: the run as one JUnit XML document on a single line, written at
// the end of the run because the suite element carries the final counts. And
// the JUnit document of the report file (GOLDEN_JUNIT_FILE, XML_OUTPUT_FILE),
// made for report viewers rather than kept as the standard output's format.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/report/report_formatter.hpp"
#include "runner/report/report_writer.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

// Writes the XML declaration at run start, collects every case result, and
// writes the rest of the document, piece by piece, at run end. Listing is not
// supported: those operations fail with NotFound "not yet implemented!".
//
// WIRE FORMAT: build systems parse this document. The element and attribute
// names, their order and the single-line layout must not change.
class JunitReport : public ReportFormatter {
public:
    JunitReport(ReportSink sink, ReportSettings settings);

    IoStatus begin_listing() override;
    IoStatus report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) override;
    IoStatus end_listing(const ListingCounts& counts) override;

    IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus report_case_start(const MarkedDescriptor& desc) override;
    IoStatus report_case_timeout(const MarkedDescriptor& desc) override;
    IoStatus report_case_result(const CompletedCase& completed) override;
    IoResult<bool> report_run_end(const RunSummary& summary) override;

private:
    // What a result has beyond its kind: a failure message, benchmark
    // figures, captured output. Most results have none of it.
    struct Detail {
        Outcome outcome;
        std::string output;
    };
    static constexpr std::size_t kNoDetail = static_cast<std::size_t>(-1);

    // One case result, kept until the document is written: its entry in the
    // run's case table, which outlives the run, and its detail, when it has
    // one, kept apart, so that a run of many passing cases keeps little more
    // than a few words per case.
    struct Entry {
        const CaseDescriptor* descriptor = nullptr;
        Nanoseconds exec_time{0};  // zero when the case was not measured
        OutcomeKind kind = OutcomeKind::Ok;
        std::size_t detail = kNoDetail;  // into details_
    };

    void write_entry(const Entry& entry);

    ReportWriter out_;
    ReportSettings settings_;
    std::vector<Entry> entries_;
    std::vector<Detail> details_;
};

// How the report file's JUnit document names and groups the cases, fixed
// when the report files are made. The standard output's document
// (JunitReport) keeps its own fixed names.
struct JunitFileSettings {
    // The testsuite's name and package: the executable's name, so that a
    // viewer that gathers several documents tells the suites apart.
    std::string suite_name = "test";
};

// One finished case of the report file, with the time measured for it.
struct JunitFileCase {
    const CompletedCase* completed = nullptr;
    Nanoseconds time{0};
};

// What the testsuite element records of the run.
struct JunitFileRun {
    std::string timestamp;  // junit_timestamp of the run's start
    std::string host;       // empty: "localhost"
    Nanoseconds time{0};
};

// The classname that groups a case in report viewers: its source file without
// the extension, or for a golden case file the directory that holds it, with
// the path's separators as dots ("tests/golden_vesk.cpp" gives
// "tests.golden_vesk", "tests/golden/vesk/cases/a.case" gives
// "tests.golden.vesk.cases"), so that viewers that split a classname at its
// last dot show the directory as the package; `suite_name` when the case
// names no source file.
std::string junit_file_classname(const CaseDescriptor& desc, std::string_view suite_name);

// The first line of the message of the check that failed the case: the line
// after the last "panicked at FILE:LINE:COLUMN:" header in its output, else
// the text of an "Error: " line (a case that returned its failure text), or
// for an outcome with a message of its own, that message's first line.
// Nothing when none is there.
std::optional<std::string> failed_check_message(const CompletedCase& completed);

// The report file's JUnit document for the cases finished so far, in the
// order given: one testcase per case with its classname, whole name, source
// file (`file`, which some viewers link to) and time; a failure with the
// failed check's first line as `message` and the case's output (with the
// explanation of GOLDEN_EXPLAIN) as its text; an ignored case with
// <skipped message="reason"/> and counted in the suite's `skipped`.
std::string junit_file_document(const JunitFileSettings& settings, std::span<const JunitFileCase> cases,
                                const JunitFileRun& run);

}  // namespace golden
