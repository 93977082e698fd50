// The measuring procedure: grow the batch until one batch takes about a
// millisecond, then take a fixed number of samples of that batch size.
#include "runner/cases/bencher.hpp"

#include <algorithm>
#include <vector>

namespace golden {

namespace {
constexpr Nanoseconds kTargetBatchTime = std::chrono::milliseconds(1);
constexpr std::size_t kSamples = 50;
}  // namespace

void Bencher::measure(const std::function<Nanoseconds(std::uint64_t)>& run_batch) {
    std::uint64_t iterations = 1;
    while (true) {
        Nanoseconds took = run_batch(iterations);
        if (took >= kTargetBatchTime || iterations >= (std::uint64_t{1} << 40)) break;
        iterations *= took.count() > 0 ? std::clamp<std::uint64_t>(kTargetBatchTime / took, 2, 10) : 10;
    }

    std::vector<double> per_iteration;
    per_iteration.reserve(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) {
        per_iteration.push_back(static_cast<double>(run_batch(iterations).count()) / static_cast<double>(iterations));
    }
    std::sort(per_iteration.begin(), per_iteration.end());

    BenchSummary summary;
    for (double sample : per_iteration) summary.sum += sample;
    summary.min = per_iteration.front();
    summary.max = per_iteration.back();
    std::size_t mid = per_iteration.size() / 2;
    summary.median = per_iteration.size() % 2 == 1 ? per_iteration[mid]
                                                   : (per_iteration[mid - 1] + per_iteration[mid]) / 2;
    if (bytes_ != 0 && summary.median > 0) {
        // bytes per nanosecond times 1000 is megabytes (10^6 bytes) per second
        summary.mb_per_second = static_cast<std::uint64_t>(static_cast<double>(bytes_) * 1000.0 / summary.median);
    }
    summary_ = summary;
}

}  // namespace golden
