// The run driver's per-case cost against the floor it cannot beat: creating
// and joining one thread with the same stack size, with the system's thread
// calls and nothing else. Floor and runner are measured in alternating
// batches in the same process, and each ratio is taken round by round and
// shown as its median with its least and greatest value, so that a noisy,
// shared machine moves both sides of a ratio alike and shows how much it did.
//
//   golden_bench [CASES...]      default: 1000 10000 100000
//   golden_bench --memory [CASES]  default: 100000
//
// For every case count, at concurrency 1 and 2:
//   floor    CASES threads that do nothing, created and joined with the
//            system's calls, CONCURRENCY of them running: the next is
//            started as soon as the oldest has ended and been joined
//   runner   one run of CASES no-op cases at that concurrency, through the
//            real driver, with a formatter that writes nothing
// and prints the wall-clock and CPU time per case of each, their ratios, the
// voluntary context switches per case of each (how often a thread of the
// process waited and was woken again), and the memory the run still holds per
// passed case when the run ends.
//
// With --memory, the peak memory per case of a listing, a run (two cases at a
// time, a formatter that writes nothing) and a run with the JUnit report
// (whose document is written at the end) of CASES no-op cases, against the
// floor of what such a run cannot do without: nothing for the listing, which
// lists the table's own entries; a position in the table per admitted case
// for a run; and for the JUnit report also a record of each result (its
// position, time and kind). Each figure is the peak resident size during the work less
// what was resident before it, the allocator's free memory given back first,
// over seven alternating rounds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/process_memory.hpp"
#include "bench/thread_floor.hpp"
#include "runner/execution/case_thread.hpp"
#include "runner/execution/listing.hpp"
#include "runner/execution/run_driver.hpp"
#include "runner/report/junit_report.hpp"
#include "runner/report/pretty_report.hpp"

namespace golden {
namespace {

using Clock = std::chrono::steady_clock;

FailureText no_op() { return std::nullopt; }

// Receives every event and writes nothing, so only the driver is measured.
// It notes the resident memory at the run's start and end: what grew in
// between is what the run keeps for its report.
class DiscardingFormatter : public ReportFormatter {
public:
    IoStatus begin_listing() override { return {}; }
    IoStatus report_listed_case(const CaseDescriptor&, std::string_view) override { return {}; }
    IoStatus end_listing(const ListingCounts&) override { return {}; }
    IoStatus report_run_start(std::size_t, std::optional<std::uint64_t>) override {
        resident_at_start = bench::resident_bytes();
        return {};
    }
    IoStatus report_case_start(const MarkedDescriptor&) override { return {}; }
    IoStatus report_case_timeout(const MarkedDescriptor&) override { return {}; }
    IoStatus report_case_result(const CompletedCase&) override { return {}; }
    IoResult<bool> report_run_end(const RunSummary& summary) override {
        resident_at_end = bench::resident_bytes();
        return summary.failed == 0;
    }

    std::optional<std::size_t> resident_at_start;
    std::optional<std::size_t> resident_at_end;
};

std::vector<CaseDescriptor> no_op_table(std::size_t count) {
    std::vector<CaseDescriptor> table;
    table.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CaseDescriptor desc;
        desc.name = "bench_case_" + std::to_string(i);
        desc.source_path = "bench/runner_overhead_bench.cpp";
        desc.kind = CaseKind::Unit;
        desc.case_fn = CaseFn(no_op);
        table.push_back(std::move(desc));
    }
    return table;
}

struct Cost {
    double wall_seconds = 0;
    double cpu_seconds = 0;
    double switches = 0;
};

template <class Work>
Cost measure(Work&& work) {
    const std::size_t switches_start = bench::voluntary_context_switches().value_or(0);
    std::clock_t cpu_start = std::clock();
    auto wall_start = Clock::now();
    work();
    auto wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
    auto cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    const std::size_t switches_end = bench::voluntary_context_switches().value_or(0);
    return {wall, cpu, static_cast<double>(switches_end - switches_start)};
}

[[noreturn]] void give_up(const char* what) {
    std::fprintf(stderr, "golden_bench: %s\n", what);
    std::exit(1);
}

// `cases` no-op threads with the case threads' stack size, `concurrency` of
// them running.
Cost floor_batch(std::size_t cases, std::size_t concurrency) {
    return measure([&] {
        if (!bench::run_empty_threads(cases, concurrency, kDefaultCaseStackSize)) give_up("thread creation failed");
    });
}

struct RunnerBatch {
    Cost cost;
    double kept_bytes_per_case = 0;
};

RunnerBatch runner_batch(const std::vector<CaseDescriptor>& table, std::size_t concurrency) {
    RunOptions options;
    DiscardingFormatter formatter;
    Cost cost = measure([&] {
        auto answer = execute_run(options, table, formatter, RunSettings{concurrency, std::chrono::seconds(60), {}, {}});
        if (!answer.ok() || !answer.value()) give_up("the no-op run failed");
    });
    double kept = 0;
    if (formatter.resident_at_start && formatter.resident_at_end) {
        kept = (static_cast<double>(*formatter.resident_at_end) - static_cast<double>(*formatter.resident_at_start)) /
               static_cast<double>(table.size());
    }
    return {cost, kept};
}

// The least, the median and the greatest of a figure over the rounds.
struct Spread {
    double least = 0;
    double median = 0;
    double most = 0;
};

Spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    double median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

double median(std::vector<double> values) { return spread_of(std::move(values)).median; }

// "1.15× (1.02–1.31)": the median and, in brackets, the least and the greatest.
std::string shown(const Spread& spread, const char* format, const char* unit) {
    char text[160];
    std::string pattern = std::string(format) + unit + " (" + format + "–" + format + unit + ")";
    std::snprintf(text, sizeof text, pattern.c_str(), spread.median, spread.least, spread.most);
    return text;
}

struct Row {
    std::size_t cases;
    std::size_t concurrency;
    std::size_t rounds;
    Spread floor_wall_us;
    Spread runner_wall_us;
    Spread wall_ratio;
    Spread cpu_ratio;
    Spread floor_switches_per_case;
    Spread runner_switches_per_case;
    Spread kept_bytes_per_case;
};

Row measure_row(std::size_t cases, std::size_t concurrency, std::size_t rounds) {
    std::vector<CaseDescriptor> table = no_op_table(cases);
    std::vector<double> floor_wall, runner_wall, wall_ratio, cpu_ratio, floor_switches, runner_switches, kept;
    runner_batch(table, concurrency);  // warms up the allocator and the thread stack cache
    for (std::size_t round = 0; round < rounds; ++round) {
        // Alternate which side goes first, so that neither always follows the other.
        Cost floor;
        RunnerBatch runner;
        if (round % 2 == 0) {
            floor = floor_batch(cases, concurrency);
            runner = runner_batch(table, concurrency);
        } else {
            runner = runner_batch(table, concurrency);
            floor = floor_batch(cases, concurrency);
        }
        floor_wall.push_back(floor.wall_seconds / static_cast<double>(cases) * 1e6);
        runner_wall.push_back(runner.cost.wall_seconds / static_cast<double>(cases) * 1e6);
        wall_ratio.push_back(runner.cost.wall_seconds / floor.wall_seconds);
        cpu_ratio.push_back(floor.cpu_seconds > 0 ? runner.cost.cpu_seconds / floor.cpu_seconds : 0);
        floor_switches.push_back(floor.switches / static_cast<double>(cases));
        runner_switches.push_back(runner.cost.switches / static_cast<double>(cases));
        kept.push_back(runner.kept_bytes_per_case);
    }
    return {cases,
            concurrency,
            rounds,
            spread_of(floor_wall),
            spread_of(runner_wall),
            spread_of(wall_ratio),
            spread_of(cpu_ratio),
            spread_of(floor_switches),
            spread_of(runner_switches),
            spread_of(kept)};
}

class DiscardingOutput : public ByteOutput {
public:
    IoStatus write(std::string_view) override { return {}; }
    IoStatus flush() override { return {}; }
};

// The peak growth of the resident size while `work` runs, in bytes.
template <class Work>
double peak_growth(Work&& work) {
    bench::release_free_memory();
    auto before = bench::resident_bytes();
    if (!before || !bench::restart_peak_resident()) give_up("cannot read this process's memory figures");
    work();
    auto peak = bench::peak_resident_since_restart();
    if (!peak) give_up("cannot read this process's memory figures");
    return *peak > *before ? static_cast<double>(*peak - *before) : 0.0;
}

void print_memory_rows(std::size_t cases) {
    const std::vector<CaseDescriptor> table = no_op_table(cases);
    const RunSettings two_at_a_time{2, std::chrono::seconds(60), {}, {}};
    // The floors, made and touched as a run would fill them.
    struct ResultRecord {
        std::size_t position;
        std::int64_t nanoseconds;
        std::uint8_t kind;
    };
    auto hold_positions = [&] {
        std::vector<std::size_t> positions(cases);
        if (positions.size() != cases) give_up("the positions are short");
    };
    auto hold_positions_and_results = [&] {
        std::vector<std::size_t> positions(cases);
        std::vector<ResultRecord> results(cases);
        if (positions.size() != cases || results.size() != cases) give_up("the records are short");
    };
    auto list = [&] {
        PrettyReport report(ReportSink::plain(std::make_shared<DiscardingOutput>()), ReportSettings{});
        if (list_cases(RunOptions{}, table, report).failed()) give_up("the listing failed");
    };
    auto run = [&] {
        DiscardingFormatter formatter;
        auto answer = execute_run(RunOptions{}, table, formatter, two_at_a_time);
        if (!answer.ok() || !answer.value()) give_up("the no-op run failed");
    };
    auto run_junit = [&] {
        JunitReport report(ReportSink::plain(std::make_shared<DiscardingOutput>()), ReportSettings{});
        auto answer = execute_run(RunOptions{}, table, report, two_at_a_time);
        if (!answer.ok() || !answer.value()) give_up("the no-op run with the JUnit report failed");
    };
    run();  // warms up the allocator's arenas and the thread stack cache
    std::vector<double> running_floor, junit_floor, listing, running, junit;
    constexpr std::size_t kRounds = 7;
    for (std::size_t round = 0; round < kRounds; ++round) {
        running_floor.push_back(peak_growth(hold_positions));
        junit_floor.push_back(peak_growth(hold_positions_and_results));
        listing.push_back(peak_growth(list));
        running.push_back(peak_growth(run));
        junit.push_back(peak_growth(run_junit));
    }
    const double per_case = 1.0 / static_cast<double>(cases);
    std::printf("| cases | what | rounds | peak per case | floor: what it holds per case | floor per case | "
                "beyond the floor |\n");
    std::printf("|---:|---|---:|---:|---|---:|---:|\n");
    struct Subject {
        const char* what;
        const std::vector<double>& peaks;
        const char* floor_holds;
        double floor_per_case;
    };
    for (const Subject& subject :
         {Subject{"listing", listing, "nothing", 0.0},
          Subject{"running", running, "a position per case", median(running_floor) * per_case},
          Subject{"running, JUnit report", junit, "a position and a result record per case",
                  median(junit_floor) * per_case}}) {
        Spread peak = spread_of(subject.peaks);
        for (double* value : {&peak.least, &peak.median, &peak.most}) *value *= per_case;
        std::printf("| %zu | %s | %zu | %s | %s | %.0f bytes | %.0f bytes |\n", cases, subject.what, kRounds,
                    shown(peak, "%.0f", " bytes").c_str(), subject.floor_holds, subject.floor_per_case,
                    peak.median > subject.floor_per_case ? peak.median - subject.floor_per_case : 0.0);
    }
}

}  // namespace
}  // namespace golden

int main(int argc, char** argv) {
    using namespace golden;
    if (argc >= 2 && std::string(argv[1]) == "--memory") {
        std::size_t cases = 100000;
        if (argc == 3) {
            char* end = nullptr;
            cases = static_cast<std::size_t>(std::strtoull(argv[2], &end, 10));
            if (end == argv[2] || *end != '\0' || cases == 0) give_up("usage: golden_bench --memory [CASES]");
        } else if (argc > 3) {
            give_up("usage: golden_bench --memory [CASES]");
        }
        print_memory_rows(cases);
        return 0;
    }
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || value == 0) give_up("usage: golden_bench [CASES...]");
        counts.push_back(static_cast<std::size_t>(value));
    }
    if (counts.empty()) counts = {1000, 10000, 100000};

    std::printf("| cases | concurrency | rounds | floor per case | runner per case | wall ratio | CPU ratio | "
                "waits per case, floor | waits per case, runner | kept per passed case |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t cases : counts) {
        // Fewer rounds for the long batches; every figure is the median of at least seven.
        std::size_t rounds = cases >= 10000 ? 7 : 9;
        for (std::size_t concurrency : {std::size_t{1}, std::size_t{2}}) {
            Row row = measure_row(cases, concurrency, rounds);
            std::printf("| %zu | %zu | %zu | %s | %s | %s | %s | %s | %s | %s |\n", row.cases, row.concurrency,
                        row.rounds, shown(row.floor_wall_us, "%.1f", " µs").c_str(),
                        shown(row.runner_wall_us, "%.1f", " µs").c_str(), shown(row.wall_ratio, "%.2f", "×").c_str(),
                        shown(row.cpu_ratio, "%.2f", "×").c_str(), shown(row.floor_switches_per_case, "%.2f", "").c_str(),
                        shown(row.runner_switches_per_case, "%.2f", "").c_str(),
                        shown(row.kept_bytes_per_case, "%.0f", " bytes").c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
