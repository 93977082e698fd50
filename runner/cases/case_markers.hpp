// The markers that declare cases and benchmarks in a suite's source:
//
//   GOLDEN_CASE(name) { ...body... }           an ordinary case
//   GOLDEN_BENCH(name) { bencher.iter(...); }  a benchmark; its body receives
//                                              the measuring handle `bencher`
//
// A marker stands at the start of its line, so the case's name begins just
// after the marker's opening parenthesis. The descriptor's position is taken
// from where the marker stands and cannot drift when the file is edited.
// Every marker also enters its site in the list of its source file, from which
// the file builds its registry with marked_registry, so adding a case is
// adding its marked block. Expected failures and ignored cases are the
// descriptor's `should_panic` and `ignore` fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/cases/bencher.hpp"
#include "runner/base/case_descriptor.hpp"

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

// The descriptors of `sites`, all of `source_path` and of `kind`, sorted by name.
std::vector<CaseDescriptor> marked_registry(std::span<const CaseSite> sites, const std::string& source_path,
                                            CaseKind kind);

// Enters a marker's site in the program's list; `source_path` is the file it
// stands in, as the compiler names it. Called while the program starts.
void register_program_site(const CaseSite& site, std::string_view source_path);

// The descriptors of every marker linked into the program, each with the
// source path of its own file, all of `kind`, sorted by name. Complete once
// main has started; the list never changes after that.
std::vector<CaseDescriptor> program_registry(CaseKind kind);

// The list of marked sites is one per source file: it lives in an unnamed
// namespace, which every file that includes this header has its own of.
namespace {

// The sites of this source file's markers, in the order they stand in it. The
// markers fill it as the file's namespace-scope objects are initialised, in
// source order, so a registry defined after the last marker finds it complete.
inline std::vector<CaseSite>& sites_marked_in_this_file() {
    static std::vector<CaseSite> sites;
    return sites;
}

// Enters a marker's site in its file's list and in the program's.
struct MarkedSiteEntry {
    MarkedSiteEntry(const CaseSite& site, std::string_view source_path) {
        sites_marked_in_this_file().push_back(site);
        register_program_site(site, source_path);
    }
};

}  // namespace

}  // namespace golden

#define GOLDEN_CASE(case_name)                                                                  \
    void case_name();                                                                           \
    constexpr ::golden::CaseSite case_name##_site{#case_name, __LINE__, sizeof("GOLDEN_CASE("), \
                                                  &::golden::run_case_body<&case_name>};        \
    const ::golden::MarkedSiteEntry case_name##_entry{case_name##_site, __FILE__};              \
    void case_name()

#define GOLDEN_BENCH(bench_name)                                                                     \
    void bench_name(::golden::Bencher&);                                                             \
    constexpr ::golden::CaseSite bench_name##_site{#bench_name, __LINE__, sizeof("GOLDEN_BENCH("),   \
                                                   nullptr, &::golden::run_bench_body<&bench_name>}; \
    const ::golden::MarkedSiteEntry bench_name##_entry{bench_name##_site, __FILE__};                 \
    void bench_name([[maybe_unused]] ::golden::Bencher& bencher)
