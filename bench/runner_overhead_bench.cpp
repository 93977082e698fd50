// The run driver's per-case cost against the floor it cannot beat: creating
// and joining one thread with the same stack size. Floor and runner are
// measured in alternating batches in the same process, and each figure is the
// median of the per-round ratios, so that a noisy, shared machine moves both
// sides of a ratio alike.
//
//   golden_bench [CASES...]      default: 1000 10000 100000
//
// For every case count, at concurrency 1 and 2:
//   floor    CASES threads that do nothing, started and joined CONCURRENCY at a
//            time
//   runner   one run of CASES no-op cases at that concurrency, through the
//            real driver, with a formatter that writes nothing
// and prints the wall-clock and CPU time per case of each, their ratios, and
// the memory the run still holds per passed case when the run ends.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "bench/process_memory.hpp"
#include "runner/execution/case_thread.hpp"
#include "runner/execution/run_driver.hpp"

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
};

template <class Work>
Cost measure(Work&& work) {
    std::clock_t cpu_start = std::clock();
    auto wall_start = Clock::now();
    work();
    auto wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
    auto cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    return {wall, cpu};
}

[[noreturn]] void give_up(const char* what) {
    std::fprintf(stderr, "golden_bench: %s\n", what);
    std::exit(1);
}

// `cases` no-op threads, `concurrency` started and then joined at a time.
Cost floor_batch(std::size_t cases, std::size_t concurrency) {
    return measure([&] {
        std::vector<CaseThread> threads;
        threads.reserve(concurrency);
        for (std::size_t started = 0; started < cases;) {
            for (std::size_t i = 0; i < concurrency && started < cases; ++i, ++started) {
                auto thread = CaseThread::start([] {});
                if (!thread.ok()) give_up("thread creation failed");
                threads.push_back(std::move(thread.value()));
            }
            threads.clear();  // joins them
        }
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Row {
    std::size_t cases;
    std::size_t concurrency;
    double floor_wall_us;
    double runner_wall_us;
    double wall_ratio;
    double cpu_ratio;
    double kept_bytes_per_case;
};

Row measure_row(std::size_t cases, std::size_t concurrency, std::size_t rounds) {
    std::vector<CaseDescriptor> table = no_op_table(cases);
    std::vector<double> floor_wall, runner_wall, wall_ratio, cpu_ratio, kept;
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
        kept.push_back(runner.kept_bytes_per_case);
    }
    return {cases, concurrency, median(floor_wall), median(runner_wall), median(wall_ratio), median(cpu_ratio),
            median(kept)};
}

}  // namespace
}  // namespace golden

int main(int argc, char** argv) {
    using namespace golden;
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || value == 0) give_up("usage: golden_bench [CASES...]");
        counts.push_back(static_cast<std::size_t>(value));
    }
    if (counts.empty()) counts = {1000, 10000, 100000};

    std::printf("| cases | concurrency | floor per case | runner per case | wall ratio | CPU ratio | "
                "kept per passed case |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t cases : counts) {
        // Fewer rounds for the long batches; the median needs at least three.
        std::size_t rounds = cases >= 100000 ? 3 : cases >= 10000 ? 5 : 9;
        for (std::size_t concurrency : {std::size_t{1}, std::size_t{2}}) {
            Row row = measure_row(cases, concurrency, rounds);
            std::printf("| %zu | %zu | %.1f µs | %.1f µs | %.2f× | %.2f× | %.0f bytes |\n", row.cases,
                        row.concurrency, row.floor_wall_us, row.runner_wall_us, row.wall_ratio, row.cpu_ratio,
                        row.kept_bytes_per_case);
            std::fflush(stdout);
        }
    }
    return 0;
}
