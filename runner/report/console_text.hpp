// The texts of the console report that both console formats (and the log
// file) share: times, benchmark figures, the header, case labels, timeout
// lines, sections, the summary counts and the listing lines. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/base/records.hpp"
#include "runner/report/report_formatter.hpp"

namespace golden {

// `value` in plain decimal notation with exactly `digits` digits after the
// point, rounded to nearest from its exact binary value, ties to even.
std::string fixed_decimal(double value, int digits);

// A case's execution time: seconds with three decimals and "s" ("0.042s").
std::string case_time_text(Nanoseconds time);
// The run's elapsed time: seconds with two decimals and "s" ("1.07s").
std::string run_time_text(Nanoseconds time);

// Thousands groups joined by "," with two decimals: "1,234,567.89",
// "1,005.20", "12.30".
std::string grouped_figure(double value);

// "  1,234,567.89 ns/iter (+/- 12.30)" with " = N MB/s" when the benchmark
// has a throughput; the median is right-aligned in 14 characters.
std::string bench_figures(const BenchSummary& summary);

// "\nrunning 9 tests\n", with " (shuffle seed: N)" before the line end when
// the run is shuffled.
std::string header_line(std::size_t count, std::optional<std::uint64_t> shuffle_seed);

// "should panic" for a case that is expected to fail and not ignored.
std::optional<std::string_view> mode_text(const CaseDescriptor& descriptor);

// "test NAME ... " or "test NAME - MODE ... "; names with the pad-right mark
// are filled with spaces to `name_width` bytes.
std::string case_label(const MarkedDescriptor& descriptor, std::size_t name_width);

// "test NAME has been running for over 60 seconds\n".
std::string timeout_line(std::string_view name);

// A titled section: the output blocks of the entries that printed something,
// in list order, then the names in byte order.
std::string section_text(std::string_view title, const std::vector<CapturedEntry>& entries);

// The summary line after its result word: ". P passed; F failed; I ignored;
// M measured; N filtered out", "; finished in T" when the run time is known,
// and "\n\n".
std::string summary_counts_text(const RunSummary& summary);

// Listing wire format, read by tools: "NAME: KIND\n".
std::string listed_case_line(std::string_view name, std::string_view kind_word);
// Listing wire format: "N tests, M benchmarks\n", after an empty line when
// anything was listed.
std::string listing_count_line(const ListingCounts& counts);

}  // namespace golden
