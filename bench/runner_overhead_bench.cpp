// Per-case cost of the run driver against the floor it cannot beat: creating
// and joining one thread with the same stack size. Both are measured in the
// same process, so their ratio is meaningful on a noisy machine.
//
//   BM_ThreadCreateJoin            one thread created and joined
//   BM_RunNoOpCases/N/C            N no-op cases at concurrency C; the
//                                  "per_case" counter is seconds per case
//
// Comparing N=1000 with N=10000 shows whether any per-event cost grows with
// the number of cases already run.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "runner/execution/case_thread.hpp"
#include "runner/execution/run_driver.hpp"

namespace golden {
namespace {

FailureText no_op() { return std::nullopt; }

// Receives every event and writes nothing, so only the driver is measured.
class DiscardingFormatter : public ReportFormatter {
public:
    IoStatus begin_listing() override { return {}; }
    IoStatus report_listed_case(const CaseDescriptor&, std::string_view) override { return {}; }
    IoStatus end_listing(const ListingCounts&) override { return {}; }
    IoStatus report_run_start(std::size_t, std::optional<std::uint64_t>) override { return {}; }
    IoStatus report_case_start(const MarkedDescriptor&) override { return {}; }
    IoStatus report_case_timeout(const MarkedDescriptor&) override { return {}; }
    IoStatus report_case_result(const CompletedCase&) override { return {}; }
    IoResult<bool> report_run_end(const RunSummary& summary) override { return summary.failed == 0; }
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

void BM_ThreadCreateJoin(benchmark::State& state) {
    for (auto _ : state) {
        auto thread = CaseThread::start([] {});
        if (!thread.ok()) state.SkipWithError("thread creation failed");
        else thread.value().join();
    }
    state.counters["per_case"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThreadCreateJoin)->UseRealTime();

void BM_RunNoOpCases(benchmark::State& state) {
    auto cases = static_cast<std::size_t>(state.range(0));
    auto concurrency = static_cast<std::size_t>(state.range(1));
    std::vector<CaseDescriptor> table = no_op_table(cases);
    RunOptions options;
    for (auto _ : state) {
        DiscardingFormatter formatter;
        auto answer = execute_run(options, table, formatter, {}, RunSettings{concurrency, std::chrono::seconds(60), {}});
        if (!answer.ok() || !answer.value()) state.SkipWithError("run failed");
    }
    state.counters["per_case"] =
        benchmark::Counter(static_cast<double>(state.iterations() * cases),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunNoOpCases)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 2})
    ->Args({10000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace golden

BENCHMARK_MAIN();
