// Building the shared texts of the console report.
#include "runner/report/console_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "runner/base/lossy_text.hpp"

namespace golden {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Whole seconds and the remainder are converted separately because each fits a double exactly,
// which a large nanosecond count may not. 1,500,000,000 ns gives 1 + 0.5.
double seconds_of(Nanoseconds time) {
    const std::int64_t count = time.count();
    return static_cast<double>(count / kNanosPerSecond) +
           static_cast<double>(count % kNanosPerSecond) / 1e9;
}

std::string zero_filled(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

// "1 test", "0 tests", "2 benchmarks".
std::string counted(std::size_t count, std::string_view word) {
    std::string text = std::to_string(count) + " " + std::string(word);
    if (count != 1) text += "s";
    return text;
}

}  // namespace

std::string fixed_decimal(double value, int digits) {
    // to_chars with a precision rounds the exact binary value, ties to even.
    char buffer[400];
    // The largest finite double has 309 digits before the point, so the buffer holds it with the
    // 0, 2 or 3 decimals asked for in this file.
    auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, digits);
    return std::string(buffer, result.ptr);
}

std::string case_time_text(Nanoseconds time) { return fixed_decimal(seconds_of(time), 3) + "s"; }

std::string run_time_text(Nanoseconds time) { return fixed_decimal(seconds_of(time), 2) + "s"; }

// Peels off billions, millions and thousands, then writes the rest with two decimals. For
// 1234567.89 the 1e9 step writes nothing, 1e6 writes "1," and leaves 234567.89, 1e3 writes "234,"
// and leaves 567.89.
std::string grouped_figure(double value) {
    std::string text;
    bool started = false;
    for (double power : {1e9, 1e6, 1e3}) {
        const double quotient = value / power;
        // Once a group is written, the later ones must follow even when they are zero, or
        // 1000005.2 would lose its middle "000".
        if (started || quotient >= 1) {
            // Truncating first keeps fixed_decimal from rounding the group up: 1999 has the
            // thousands group "1", not "2".
            std::string group = fixed_decimal(std::trunc(quotient), 0);
            text += (started ? zero_filled(std::move(group), 3) : group) + ",";
            started = true;
        }
        value = std::fmod(value, power);
    }
    std::string units = fixed_decimal(value, 2);
    // Six characters are three digits, the point and two decimals, so 1005.2 leaves 5.2 and ends
    // in "005.20". With no group before it, the figure stays unfilled.
    text += started ? zero_filled(std::move(units), 6) : units;
    return text;
}

std::string bench_figures(const BenchSummary& summary) {
    std::string median = grouped_figure(summary.median);
    // A median of "12.30" gets nine spaces in front; one longer than 14 characters is kept whole
    // and widens the line.
    if (median.size() < 14) median.insert(0, 14 - median.size(), ' ');
    std::string text = median + " ns/iter (+/- " + grouped_figure(summary.spread()) + ")";
    // A throughput of 0 stands for none.
    if (summary.mb_per_second != 0) text += " = " + std::to_string(summary.mb_per_second) + " MB/s";
    return text;
}

std::string header_line(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    std::string text = "\nrunning " + counted(count, "test");
    // Tests whether a seed is present, not its value, so a seed of 0 is still printed.
    if (shuffle_seed) text += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
    return text + "\n";
}

namespace {

// The ignore flag is a separate argument because case_label takes it from the marked descriptor,
// while the public overload takes it from the descriptor itself. Being ignored wins over an
// expected panic.
std::optional<std::string_view> mode_text(bool ignored, const CaseDescriptor& descriptor) {
    if (ignored) return std::nullopt;
    if (descriptor.should_panic.mode != PanicExpectation::None) return "should panic";
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> mode_text(const CaseDescriptor& descriptor) {
    return mode_text(descriptor.ignore, descriptor);
}

std::string case_label(const MarkedDescriptor& descriptor, std::size_t name_width) {
    std::string name = descriptor.name();
    // Filling happens before the mode is added, so the mode comes after the padded column. With a
    // width of 6, "abc" gets three spaces; a longer name is never cut.
    if (descriptor.padding == PaddingMark::PadRight && name.size() < name_width) {
        name.append(name_width - name.size(), ' ');
    }
    std::string text = "test " + name;
    if (auto mode = mode_text(descriptor.ignore, *descriptor.descriptor)) text += " - " + std::string(*mode);
    return text + " ... ";
}

std::string timeout_line(std::string_view name) {
    return "test " + std::string(name) + " has been running for over 60 seconds\n";
}

std::string section_text(std::string_view title, const std::vector<CapturedEntry>& entries) {
    const std::string heading = "\n" + std::string(title) + ":\n";
    std::vector<std::string> names;
    std::string blocks;
    for (const auto& entry : entries) {
        // The name is collected before the output is checked, so an entry that printed nothing
        // still appears in the list of names.
        names.push_back(entry.desc.name());
        if (entry.output.empty()) continue;
        // Captured output can hold arbitrary bytes, so it goes through lossy_text. The added
        // newline sets the block apart from what follows.
        blocks += "---- " + entry.desc.name() + " stdout ----\n" + lossy_text(entry.output) + "\n";
    }
    std::string text = heading;
    if (!blocks.empty()) text += "\n" + blocks;
    // The heading appears twice, once above the blocks and once above the names, even when there
    // are no blocks.
    text += heading;
    // Only the names are sorted; the blocks were built in the loop and keep the order of the
    // entries.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) text += "    " + name + "\n";
    return text;
}

std::string summary_counts_text(const RunSummary& summary) {
    std::string text = ". " + std::to_string(summary.passed) + " passed; " + std::to_string(summary.failed) +
                       " failed; " + std::to_string(summary.ignored) + " ignored; " +
                       std::to_string(summary.measured) + " measured; " +
                       std::to_string(summary.filtered_out) + " filtered out";
    if (summary.exec_time) text += "; finished in " + run_time_text(*summary.exec_time);
    return text + "\n\n";
}

std::string listed_case_line(std::string_view name, std::string_view kind_word) {
    return std::string(name) + ": " + std::string(kind_word) + "\n";
}

std::string listing_count_line(const ListingCounts& counts) {
    std::string text;
    if (counts.tests + counts.benchmarks != 0) text += "\n";
    return text + counted(counts.tests, "test") + ", " + counted(counts.benchmarks, "benchmark") + "\n";
}

}  // namespace golden
