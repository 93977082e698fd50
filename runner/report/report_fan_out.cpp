// Handing the report events to the formatter and its listeners.
#include "runner/report/report_fan_out.hpp"

#include "runner/report/run_log.hpp"

namespace golden {

// Passes report events on to one borrowed formatter and to the listeners it owns, which hear them
// in the order they were added. Events that go to the formatter first share one helper, which
// takes the operation as a callable; a case result and the run's end have their own sequences. An
// error returned by one hearer keeps the event from those after it.
void ReportFanOut::add_listener(std::unique_ptr<ReportFormatter> listener) {
    listeners_.push_back(std::move(listener));
}

template <class Call>
IoStatus ReportFanOut::to_formatter_then_listeners(Call call) {
    // Both kinds of hearer are seen as ReportFormatter, so one callable serves for the formatter
    // and for each listener.
    if (IoStatus status = call(*formatter_); status.failed()) return status;
    for (auto& listener : listeners_) {
        if (IoStatus status = call(*listener); status.failed()) return status;
    }
    return {};
}

IoStatus ReportFanOut::begin_listing() {
    return to_formatter_then_listeners([](ReportFormatter& hearer) { return hearer.begin_listing(); });
}

IoStatus ReportFanOut::report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) {
    return to_formatter_then_listeners(
        [&](ReportFormatter& hearer) { return hearer.report_listed_case(desc, kind_word); });
}

IoStatus ReportFanOut::end_listing(const ListingCounts& counts) {
    return to_formatter_then_listeners([&](ReportFormatter& hearer) { return hearer.end_listing(counts); });
}

IoStatus ReportFanOut::report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    return to_formatter_then_listeners(
        [&](ReportFormatter& hearer) { return hearer.report_run_start(count, shuffle_seed); });
}

IoStatus ReportFanOut::report_case_start(const MarkedDescriptor& desc) {
    return to_formatter_then_listeners([&](ReportFormatter& hearer) { return hearer.report_case_start(desc); });
}

IoStatus ReportFanOut::report_case_timeout(const MarkedDescriptor& desc) {
    return to_formatter_then_listeners([&](ReportFormatter& hearer) { return hearer.report_case_timeout(desc); });
}

IoStatus ReportFanOut::report_case_result(const CompletedCase& completed) {
    for (auto& listener : listeners_) {
        // A listener's error returns before the formatter is called, so a result that the log
        // could not take is not shown.
        if (IoStatus status = listener->report_case_result(completed); status.failed()) return status;
    }
    return formatter_->report_case_result(completed);
}

IoResult<bool> ReportFanOut::report_run_end(const RunSummary& summary) {
    auto verdict = formatter_->report_run_end(summary);
    // Only an error stops here. A verdict of false is still ok(), so the listeners also hear the
    // end of a run with failed cases.
    if (!verdict.ok()) return verdict;
    for (auto& listener : listeners_) {
        if (auto heard = listener->report_run_end(summary); !heard.ok()) return Err{std::move(heard).error()};
    }
    return verdict;
}

IoResult<ReportFanOut> report_with_log(ReportFormatter& formatter,
                                       const std::optional<std::filesystem::path>& logfile) {
    // The fan-out keeps a pointer to the formatter, which must therefore outlive the returned
    // object.
    ReportFanOut report(formatter);
    if (logfile) {
        auto log = RunLog::create(*logfile);
        if (!log.ok()) return Err{std::move(log).error()};
        report.add_listener(std::make_unique<RunLog>(std::move(log).value()));
    }
    return report;
}

}  // namespace golden
