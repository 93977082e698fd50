// The case markers: a marked case's descriptor points at its name in the
// source, its function runs the body, and its file's registry holds it.
#include "runner/cases/case_markers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "runner/cases/check.hpp"
#include "runner/capture/output_capture.hpp"
#include "golden_build_paths.hpp"
#include "golden/child_process.hpp"

namespace golden {
namespace {

// Marks two cases and a benchmark with the macros, then examines them from outside: their
// descriptors are compared with this source text, their functions are called by hand, and the
// registries holding them are inspected. The bodies report their runs through two counters shared
// by the whole program, so the exact counts expected later need bodies that nothing else in the
// process has run before. The last test leaves this process and reads the output of a separate
// fixture program.
int case_runs = 0;
std::uint64_t bench_iterations = 0;

// The three markers stand in an order that differs from name order, since marked_bench sorts
// before marked_case. That lets the registry test tell source order from sorted order, so keep it
// when adding or moving a marker.
GOLDEN_CASE(marked_case) {
    ++case_runs;
}

GOLDEN_BENCH(marked_bench) {
    bencher.iter([] { ++bench_iterations; });
}

GOLDEN_CASE(marked_failure) {
    check(false, "the marked case fails");
}

// Reads the source tree at run time, so the test needs the sources as they were compiled. A file
// that does not open yields an empty vector rather than an error.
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
        // An assertion that ends the test, because the next statement indexes the vector with this
        // line number.
        ASSERT_LE(desc.start_line, lines.size());
        const std::string& line = lines[desc.start_line - 1];
        EXPECT_EQ(desc.end_line, desc.start_line);
        // Columns count from 1 and the end column is exclusive. In GOLDEN_CASE(marked_case) the
        // name starts at column 13 and ends at 24, so substr(12, 11) has to give back marked_case.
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
    // A single-run bencher calls the closure given to iter once, hence exactly one iteration.
    EXPECT_EQ(bench_iterations, 1u);

    CaseDescriptor failing = describe_case(marked_failure_site, "x.cpp", CaseKind::Unit);
    auto captured = std::make_shared<CaptureBuffer>();
    // The route must be in place before the case fails, so that the failure report lands in the
    // buffer. EXPECT_THROW swallows the exception, which lets the route be removed afterwards.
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
    // Stops the test on a mismatch, because the checks below rely on marked_bench being at index 0
    // and marked_case at index 1.
    ASSERT_EQ(names, (std::vector<std::string>{"marked_bench", "marked_case", "marked_failure"}));
    EXPECT_TRUE(is_benchmark(registry[0]));
    EXPECT_EQ(registry[1].start_line, marked_case_site.line);
}

TEST(CaseMarkers, TheProgramRegistryHoldsTheMarkersOfEveryLinkedFile) {
    // This program links this file's markers and the golden suite's.
    std::vector<CaseDescriptor> registry = program_registry(CaseKind::Integration);
    // An absent name gives "missing", so it shows up as a readable mismatch.
    auto source_of = [&](const std::string& name) -> std::string {
        for (const CaseDescriptor& desc : registry) {
            if (desc.name == name) return desc.source_path;
        }
        return "missing";
    };
    EXPECT_EQ(source_of("marked_case"), "selftest/case_markers_test.cpp");
    EXPECT_EQ(source_of("marked_bench"), "selftest/case_markers_test.cpp");
    EXPECT_EQ(source_of("golden_setup"), "tests/golden_vesk.cpp");
    EXPECT_TRUE(std::is_sorted(registry.begin(), registry.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
}

// The fixture's "marked" table is its program registry: cases in two files
// that nothing else refers to, listed in name order and all run.
TEST(CaseMarkers, CasesOfASecondSourceFileAreListedAndRun) {
    const std::string fixture = std::string(GOLDEN_BINARY_DIR) + "/golden_fixture" + GOLDEN_EXECUTABLE_SUFFIX;
    auto run = [&](std::vector<std::string> args) {
        auto ran = suite::run_captured(suite::Command{fixture, std::move(args), {{"FIXTURE_TABLE", "marked"}}});
        EXPECT_TRUE(ran.ok());
        // A failed launch has no value to read; the empty string makes the callers' comparisons
        // fail as well.
        if (!ran.ok()) return std::string();
        return std::string(suite::bytes_text(ran.value().stdout_bytes));
    };
    EXPECT_EQ(run({"--list"}),
              "marked_first_file_passes: test\n"
              "marked_second_file_fails: test\n"
              "marked_shared_prefix_a: test\n"
              "marked_shared_prefix_b: test\n"
              "\n"
              "4 tests, 0 benchmarks\n");
    const std::string report = run({"--test-threads", "1"});
    EXPECT_NE(report.find("test marked_second_file_fails ... FAILED"), std::string::npos) << report;
    EXPECT_NE(report.find("the second file's case fails"), std::string::npos) << report;
    // Three passes and one failure add up to the four tests listed above, so the failing case does
    // not keep the others from running.
    EXPECT_NE(report.find("3 passed; 1 failed"), std::string::npos) << report;
}

}  // namespace
}  // namespace golden
