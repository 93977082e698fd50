// JsonReport: the run and the listing as a stream of JSON objects, one per
// line, for programs that drive the runner.
#pragma once

#include "runner/report/report_formatter.hpp"
#include "runner/report/report_writer.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

// Streams one line per operation, at the moment it is called, and keeps
// nothing between calls.
//
// WIRE FORMAT: tools parse these lines. The member names, their order, the
// spacing ("{ ", ", ", ": ", " }") and the one-object-per-line layout must not
// change.
class JsonReport : public ReportFormatter {
public:
    JsonReport(ReportSink sink, ReportSettings settings);

    IoStatus begin_listing() override;
    IoStatus report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) override;
    IoStatus end_listing(const ListingCounts& counts) override;

    IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus report_case_start(const MarkedDescriptor& desc) override;
    IoStatus report_case_timeout(const MarkedDescriptor& desc) override;
    IoStatus report_case_result(const CompletedCase& completed) override;
    IoResult<bool> report_run_end(const RunSummary& summary) override;

private:
    ReportWriter out_;
    ReportSettings settings_;
};

}  // namespace golden
