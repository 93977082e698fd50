// Timing the cases and listing the slowest after the summary.
#include "runner/report/slowest_cases.hpp"

#include <algorithm>

#include "runner/report/console_text.hpp"

namespace golden {

// Measures each case between its start and result events, then prints the longest ones at the end
// of the run. Start times wait in a map keyed by case name until the matching result moves them to
// the timed list, so names must be unique among cases running at once.
SlowestCases::SlowestCases(ReportSink sink, std::size_t count, std::function<Clock::time_point()> now)
    : out_(std::move(sink)), count_(count), now_(std::move(now)) {}

IoStatus SlowestCases::report_case_start(const MarkedDescriptor& desc) {
    started_[desc.name()] = now_();
    return {};
}

IoStatus SlowestCases::report_case_result(const CompletedCase& completed) {
    const std::string& name = completed.desc.name();
    auto started = started_.find(name);
    // A result with no recorded start is skipped, not treated as an error.
    if (started == started_.end()) return {};
    timed_.push_back(Timed{name, std::chrono::duration_cast<Nanoseconds>(now_() - started->second)});
    started_.erase(started);
    return {};
}

IoResult<bool> SlowestCases::report_run_end(const RunSummary&) {
    if (timed_.empty() || count_ == 0) return true;
    std::stable_sort(timed_.begin(), timed_.end(), [](const Timed& a, const Timed& b) { return a.time > b.time; });
    // With a count of 5 and 3 timed cases, 3 are shown.
    const std::size_t shown = std::min(count_, timed_.size());
    out_.text("slowest " + std::to_string(shown) + (shown == 1 ? " case:\n" : " cases:\n"));
    for (std::size_t i = 0; i < shown; ++i) out_.text("    " + case_time_text(timed_[i].time) + " " + timed_[i].name + "\n");
    // The writer keeps its first error, so one check covers the heading and every line.
    if (IoStatus status = out_.status(); status.failed()) return Err{std::move(status).error()};
    return true;
}

}  // namespace golden
