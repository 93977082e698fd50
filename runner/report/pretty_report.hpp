// PrettyReport: the default console report, one line per case with its
// result word, then the failure sections and the summary line.
#pragma once

#include "runner/report/report_formatter.hpp"
#include "runner/report/report_writer.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

class PrettyReport final : public ReportFormatter {
public:
    PrettyReport(ReportSink sink, ReportSettings settings);

    IoStatus begin_listing() override;
    IoStatus report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) override;
    IoStatus end_listing(const ListingCounts& counts) override;

    IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus report_case_start(const MarkedDescriptor& desc) override;
    IoStatus report_case_timeout(const MarkedDescriptor& desc) override;
    IoStatus report_case_result(const CompletedCase& completed) override;
    IoResult<bool> report_run_end(const RunSummary& summary) override;

private:
    void write_result_word(const CompletedCase& completed);
    void write_time(const CompletedCase& completed);

    ReportWriter out_;
    ReportSettings settings_;
};

}  // namespace golden
