// Bencher: the measuring handle a benchmark function receives. Run as a
// benchmark it times the measured code over many iterations and summarises
// nanoseconds per iteration; run as an ordinary case it runs the code once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

#include "runner/base/records.hpp"

namespace golden {

class Bencher {
public:
    enum class Mode { Measure, SingleRun };

    explicit Bencher(Mode mode) : mode_(mode) {}

    // Measures `body`. Call once per benchmark.
    template <class F>
    void iter(F&& body) {
        if (mode_ == Mode::SingleRun) {
            body();
            summary_.reset();
            return;
        }
        measure([&](std::uint64_t iterations) {
            auto start = std::chrono::steady_clock::now();
            for (std::uint64_t i = 0; i < iterations; ++i) {
                if constexpr (std::is_void_v<decltype(body())>) {
                    body();
                    keep();
                } else {
                    keep(body());
                }
            }
            return std::chrono::duration_cast<Nanoseconds>(std::chrono::steady_clock::now() - start);
        });
    }

    // Bytes one iteration processes; gives the summary a throughput.
    void set_bytes(std::uint64_t bytes_per_iteration) { bytes_ = bytes_per_iteration; }

    // The measured statistics; absent when nothing was measured.
    const std::optional<BenchSummary>& summary() const { return summary_; }

private:
    template <class T>
    static void keep(T&& value) {
        asm volatile("" : : "g"(&value) : "memory");
    }
    static void keep() { asm volatile("" : : : "memory"); }

    void measure(const std::function<Nanoseconds(std::uint64_t)>& run_batch);

    Mode mode_;
    std::uint64_t bytes_ = 0;
    std::optional<BenchSummary> summary_;
};

}  // namespace golden
