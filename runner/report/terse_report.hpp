// TerseReport: the compact console report, one character per passing or
// ignored case in lines of 87 with a progress count, a line per failure.
#pragma once

#include "runner/report/report_formatter.hpp"
#include "runner/report/report_writer.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

class TerseReport final : public ReportFormatter {
public:
    TerseReport(ReportSink sink, ReportSettings settings);

    IoStatus begin_listing() override;
    IoStatus report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) override;
    IoStatus end_listing(const ListingCounts& counts) override;

    IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus report_case_start(const MarkedDescriptor& desc) override;
    IoStatus report_case_timeout(const MarkedDescriptor& desc) override;
    IoStatus report_case_result(const CompletedCase& completed) override;
    IoResult<bool> report_run_end(const RunSummary& summary) override;

private:
    void write_short_result(std::string_view character, ReportColor color);
    void write_failure_line(const CompletedCase& completed);
    void write_progress();

    ReportWriter out_;
    ReportSettings settings_;
    std::size_t reported_ = 0;    // results written: ok, ignored and failed
    std::size_t line_chars_ = 0;  // result characters on the current line
    std::size_t announced_ = 0;   // cases announced at the run's start
};

}  // namespace golden
