// SlowestCases: with GOLDEN_SLOWEST=N, a listener that times every case from
// its start to its result and, after the console report's summary, lists the
// N slowest with their times. It measures on the driver's thread and changes
// nothing the formatter or the log is told.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runner/report/report_formatter.hpp"
#include "runner/report/report_writer.hpp"

namespace golden {

class SlowestCases final : public ReportListener {
public:
    using Clock = std::chrono::steady_clock;

    // Lists at most `count` cases to `sink`; `now` is the clock (a test's own).
    SlowestCases(ReportSink sink, std::size_t count, std::function<Clock::time_point()> now = Clock::now);

    IoStatus report_case_start(const MarkedDescriptor& desc) override;
    IoStatus report_case_result(const CompletedCase& completed) override;
    // Writes "slowest N cases:" and one "    0.153s NAME" line per case,
    // slowest first (equal times in result order); nothing when no case ended.
    IoResult<bool> report_run_end(const RunSummary& summary) override;

private:
    struct Timed {
        std::string name;
        Nanoseconds time;
    };

    ReportWriter out_;
    std::size_t count_;
    std::function<Clock::time_point()> now_;
    std::map<std::string, Clock::time_point> started_;
    std::vector<Timed> timed_;
};

}  // namespace golden
