// The case markers: a marked case's descriptor points at its name in the
// source, its function runs the body, and its file's registry holds it.
#include "runner/cases/case_markers.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "runner/cases/check.hpp"
#include "runner/capture/output_capture.hpp"

namespace golden {
namespace {

int case_runs = 0;
std::uint64_t bench_iterations = 0;

GOLDEN_CASE(marked_case) {
    ++case_runs;
}

GOLDEN_BENCH(marked_bench) {
    bencher.iter([] { ++bench_iterations; });
}

GOLDEN_CASE(marked_failure) {
    check(false, "the marked case fails");
}

std::vector<std::string> source_lines() {
    std::ifstream in(std::string(GOLDEN_SOURCE_DIR) + "/selftest/case_markers_test.cpp");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(CaseMarkers, DescriptorsPointAtTheNameInTheSource) {
    auto lines = source_lines();
    for (const CaseSite& site : {marked_case_site, marked_bench_site, marked_failure_site}) {
        CaseDescriptor desc = describe_case(site, "selftest/case_markers_test.cpp", CaseKind::Unit);
        ASSERT_LE(desc.start_line, lines.size());
        const std::string& line = lines[desc.start_line - 1];
        EXPECT_EQ(desc.end_line, desc.start_line);
        EXPECT_EQ(line.substr(desc.start_col - 1, desc.end_col - desc.start_col), desc.name) << line;
        EXPECT_EQ(desc.kind, CaseKind::Unit);
        EXPECT_FALSE(desc.ignore);
    }
}

TEST(CaseMarkers, FunctionsRunTheBodyAndReportSuccessOrFailure) {
    CaseDescriptor plain = describe_case(marked_case_site, "x.cpp", CaseKind::Unit);
    ASSERT_TRUE(std::holds_alternative<CaseFn>(plain.case_fn));
    EXPECT_FALSE(std::get<CaseFn>(plain.case_fn)().has_value());
    EXPECT_EQ(case_runs, 1);

    CaseDescriptor bench = describe_case(marked_bench_site, "x.cpp", CaseKind::Unit);
    ASSERT_TRUE(is_benchmark(bench));
    Bencher once(Bencher::Mode::SingleRun);
    EXPECT_FALSE(std::get<BenchFn>(bench.case_fn)(once).has_value());
    EXPECT_EQ(bench_iterations, 1u);

    CaseDescriptor failing = describe_case(marked_failure_site, "x.cpp", CaseKind::Unit);
    auto captured = std::make_shared<CaptureBuffer>();
    set_thread_route(captured);
    EXPECT_THROW(std::get<CaseFn>(failing.case_fn)(), CheckFailure);
    set_thread_route(nullptr);
    EXPECT_NE(captured->contents().find("the marked case fails\n"), std::string::npos);
}

TEST(CaseMarkers, EveryMarkerOfTheFileEntersItsRegistrySortedByName) {
    // Only this file's markers, in the order they stand; the golden suite's
    // markers, linked into the same program, are in a list of their own.
    std::vector<std::string> marked;
    for (const CaseSite& site : sites_marked_in_this_file()) marked.emplace_back(site.name);
    EXPECT_EQ(marked, (std::vector<std::string>{"marked_case", "marked_bench", "marked_failure"}));

    std::vector<CaseDescriptor> registry =
        marked_registry(sites_marked_in_this_file(), "selftest/case_markers_test.cpp", CaseKind::Unit);
    std::vector<std::string> names;
    for (const CaseDescriptor& desc : registry) {
        names.push_back(desc.name);
        EXPECT_EQ(desc.source_path, "selftest/case_markers_test.cpp");
        EXPECT_EQ(desc.kind, CaseKind::Unit);
    }
    ASSERT_EQ(names, (std::vector<std::string>{"marked_bench", "marked_case", "marked_failure"}));
    EXPECT_TRUE(is_benchmark(registry[0]));
    EXPECT_EQ(registry[1].start_line, marked_case_site.line);
}

}  // namespace
}  // namespace golden
