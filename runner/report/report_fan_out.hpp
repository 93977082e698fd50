// ReportFanOut: hands every report event to the run's formatter and to the
// listeners beside it (the --logfile log), so that a listener is one more
// hearer of the same events rather than a second path through the driver.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "runner/values/io_error.hpp"
#include "runner/report/report_formatter.hpp"

namespace golden {

// The orders are fixed: a case result reaches the listeners before the
// formatter (the log line is on disk before the console shows the result);
// every other event, listed cases included, reaches the formatter first (a
// listed case is shown, then copied). The first error ends the event. The
// formatter alone answers whether the run succeeded.
class ReportFanOut final : public ReportFormatter {
public:
    explicit ReportFanOut(ReportFormatter& formatter) : formatter_(&formatter) {}

    void add_listener(std::unique_ptr<ReportFormatter> listener);

    IoStatus begin_listing() override;
    IoStatus report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) override;
    IoStatus end_listing(const ListingCounts& counts) override;

    IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus report_case_start(const MarkedDescriptor& desc) override;
    IoStatus report_case_timeout(const MarkedDescriptor& desc) override;
    IoStatus report_case_result(const CompletedCase& completed) override;
    IoResult<bool> report_run_end(const RunSummary& summary) override;

private:
    template <class Call>
    IoStatus to_formatter_then_listeners(Call call);

    ReportFormatter* formatter_;
    std::vector<std::unique_ptr<ReportFormatter>> listeners_;
};

// The formatter with the run log of `logfile` as a listener when one is
// named. The log is created (or emptied) here, before anything is reported;
// an error leaves standard output untouched.
IoResult<ReportFanOut> report_with_log(ReportFormatter& formatter,
                                       const std::optional<std::filesystem::path>& logfile);

}  // namespace golden
