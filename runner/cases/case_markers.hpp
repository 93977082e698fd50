// The markers that declare cases and benchmarks in a suite's source:
//
//   GOLDEN_CASE(name) { ...body... }           an ordinary case
//   GOLDEN_BENCH(name) { bencher.iter(...); }  a benchmark; its body receives
//                                              the measuring handle `bencher`
//
// A marker stands at the start of its line, so the case's name begins just
// after the marker's opening parenthesis. The descriptor's position is taken
// from where the marker stands and cannot drift when the file is edited.
// Expected failures and ignored cases are the descriptor's `should_panic` and
// `ignore` fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/cases/bencher.hpp"
#include "runner/cases/case_descriptor.hpp"

namespace golden {

// Where a marker declared a case, and the function the runner calls for it.
struct CaseSite {
    std::string_view name;
    std::uint64_t line;
    std::uint64_t name_column;  // 1-based column at which the name begins
    CaseFn case_fn = nullptr;   // set for a case
    BenchFn bench_fn = nullptr; // set for a benchmark
};

// Case functions that report success once the body returns; a failed check
// leaves the body by CheckFailure and never gets here.
template <void (*Body)()>
FailureText run_case_body() {
    Body();
    return std::nullopt;
}

template <void (*Body)(Bencher&)>
FailureText run_bench_body(Bencher& bencher) {
    Body(bencher);
    return std::nullopt;
}

// The descriptor of a marked case: not ignored, no expected failure.
CaseDescriptor describe_case(const CaseSite& site, std::string source_path, CaseKind kind);

}  // namespace golden

#define GOLDEN_CASE(case_name)                                                                  \
    void case_name();                                                                           \
    constexpr ::golden::CaseSite case_name##_site{#case_name, __LINE__, sizeof("GOLDEN_CASE("), \
                                                  &::golden::run_case_body<&case_name>};        \
    void case_name()

#define GOLDEN_BENCH(bench_name)                                                                     \
    void bench_name(::golden::Bencher&);                                                             \
    constexpr ::golden::CaseSite bench_name##_site{#bench_name, __LINE__, sizeof("GOLDEN_BENCH("),   \
                                                   nullptr, &::golden::run_bench_body<&bench_name>}; \
    void bench_name([[maybe_unused]] ::golden::Bencher& bencher)
