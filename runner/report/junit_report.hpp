// JunitReport: the run as one JUnit XML document on a single line, written at
// the end of the run because the suite element carries the final counts.
#pragma once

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

    // An owned copy of one case result, kept until the document is written;
    // its detail, when it has one, is kept apart, so that a run of many
    // passing cases keeps little more than their descriptors.
    struct Entry {
        CaseDescriptor descriptor;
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

}  // namespace golden
