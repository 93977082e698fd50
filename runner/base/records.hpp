// The records every part of the runner shares: what a run is asked to do
// (RunOptions), how a case ended (Outcome), what a finished case hands in
// (CompletedCase), what a run reports (RunEvent) and the running tally
// (RunSummary).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runner/base/case_descriptor.hpp"

namespace golden {

using Nanoseconds = std::chrono::nanoseconds;

// Benchmarks run as benchmarks have their names filled to a common width in
// the console report; everything else carries no mark.
enum class PaddingMark { None = 0, PadRight = 1 };

// A case as a run reports it: its entry in the run's case table, which
// outlives the run and every report of it (so that no case's descriptor is
// copied for its run, its events or its result), with the padding mark and
// whether the run reports it ignored: marked so and not asked for anyway.
struct MarkedDescriptor {
    const CaseDescriptor* descriptor = nullptr;
    PaddingMark padding = PaddingMark::None;
    bool ignore = false;

    const std::string& name() const { return descriptor->name; }
};

enum class IgnoredMode { Exclude, Include, Only };
enum class ColorMode { Auto, Always, Never };
enum class ReportFormat { Pretty, Terse, Json, Junit };

struct WarnCritical {
    Nanoseconds warn;
    Nanoseconds critical;
};

struct TimeLimits {
    bool ensure_time = false;
    WarnCritical unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    WarnCritical integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    WarnCritical documentation{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    WarnCritical unknown{std::chrono::seconds(60), std::chrono::seconds(120)};

    const WarnCritical& for_kind(CaseKind kind) const {
        switch (kind) {
            case CaseKind::Unit: return unit;
            case CaseKind::Integration: return integration;
            case CaseKind::Documentation: return documentation;
            case CaseKind::Unknown: return unknown;
        }
        return unknown;
    }
};

// One shard of a run split over several machines (TEST_TOTAL_SHARDS and
// TEST_SHARD_INDEX): index is below total.
struct Sharding {
    std::uint64_t total = 1;
    std::uint64_t index = 0;
};

struct RunOptions {
    bool list = false;
    std::vector<std::string> filters;
    bool exact = false;
    std::vector<std::string> skip;
    IgnoredMode ignored_mode = IgnoredMode::Exclude;
    bool exclude_should_panic = false;
    bool force_run_in_process = false;  // stored only: cases always run in-process
    bool bench = false;
    bool run_tests = true;
    std::optional<std::filesystem::path> logfile;
    bool no_capture = false;
    ColorMode color = ColorMode::Auto;
    ReportFormat format = ReportFormat::Pretty;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<std::size_t> test_threads;  // at least 1 when present
    std::optional<TimeLimits> time_limits;
    bool fail_fast = false;
    bool show_output = false;
    std::optional<Sharding> sharding;                      // from the environment, never the command line
    std::optional<std::filesystem::path> shard_status_file;  // TEST_SHARD_STATUS_FILE, touched by a run
};

enum class OutcomeKind { Ok, Failed, FailedWithMessage, Ignored, Bench, TimeLimitFailed };

// Statistics of a measured benchmark, over samples of nanoseconds per iteration.
struct BenchSummary {
    double sum = 0;
    double min = 0;
    double max = 0;
    double median = 0;
    std::uint64_t mb_per_second = 0;  // 0 when the benchmark declared no byte count

    double spread() const { return max - min; }
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Ok;
    std::string message;  // FailedWithMessage only
    BenchSummary bench;   // Bench only

    static Outcome ok() { return {OutcomeKind::Ok, {}, {}}; }
    static Outcome failed() { return {OutcomeKind::Failed, {}, {}}; }
    static Outcome failed_with(std::string message) {
        return {OutcomeKind::FailedWithMessage, std::move(message), {}};
    }
    static Outcome ignored() { return {OutcomeKind::Ignored, {}, {}}; }
    static Outcome measured(BenchSummary summary) { return {OutcomeKind::Bench, {}, summary}; }
    static Outcome time_limit_failed() { return {OutcomeKind::TimeLimitFailed, {}, {}}; }
};

struct CompletedCase {
    std::size_t id = 0;  // run-local id
    MarkedDescriptor desc;
    Outcome outcome;
    std::optional<Nanoseconds> exec_time;  // only when time limits are on and the case ran
    std::string output;                    // captured bytes, empty when nothing was captured
};

namespace event {
struct FilteredOut {
    std::size_t count;
};
struct RunStart {
    std::size_t count;
    std::optional<std::uint64_t> shuffle_seed;
};
struct CaseStart {
    MarkedDescriptor desc;
};
struct CaseTimeout {
    MarkedDescriptor desc;
};
struct CaseResult {
    CompletedCase completed;
};
}  // namespace event

using RunEvent = std::variant<event::FilteredOut, event::RunStart, event::CaseStart,
                              event::CaseTimeout, event::CaseResult>;

// A case and what it printed, as the summary lists keep them.
struct CapturedEntry {
    MarkedDescriptor desc;
    std::string output;
};

struct BenchMetric {
    std::string name;
    double median = 0;
    double spread = 0;
};

struct RunSummary {
    std::size_t total = 0;
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t measured = 0;
    std::size_t filtered_out = 0;
    std::optional<Nanoseconds> exec_time;  // set when the run has finished
    std::vector<BenchMetric> metrics;
    std::vector<CapturedEntry> successes;
    std::vector<CapturedEntry> failures;
    std::vector<CapturedEntry> time_failures;
    std::vector<CapturedEntry> ignores;
};

}  // namespace golden
