// What capturing a tool's large output costs: a case that runs a tool writing
// MIB mebibytes on each of standard output and standard error, through the
// suite's launcher and the real run driver and console report, against the
// floor of reading the same two pipes with `cat`. Each variant runs in a
// child process of its own so that its peak memory is its own; the rounds
// alternate the variants, and each ratio is the median of the per-round ones.
//
//   golden_capture_bench [MIB [ROUNDS]]   default 256 MiB per stream, 7 rounds
//   golden_capture_bench --mismatch MIB   one failing comparison of MIB of
//                                         standard output with the empty
//                                         expectation; prints its seconds
//
// Variants:
//   cat       bash runs the tool with each stream piped into a `cat` of its own
//   pass      a case that checks the exit code and finds a marker in the
//             standard error text
//   fail      the same case when the marker is missing: the standard error
//             text ends up in the failure message after "got: ", and in the
//             report's failures section, as its head and tail within the
//             output limit (GOLDEN_OUTPUT_LIMIT)
// Memory is the child's peak resident size less what it held before the run,
// per captured byte (both streams together).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/process_memory.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/base/output_limit.hpp"
#include "runner/cases/check.hpp"
#include "runner/execution/run_driver.hpp"
#include "runner/report/pretty_report.hpp"
#include "golden/child_process.hpp"

namespace golden {
namespace {

using Clock = std::chrono::steady_clock;
using suite::Command;
using suite::CommandOutput;

// Set by main before the run; read by the case bodies.
std::string writer_path;
std::string mebibytes_text;

[[noreturn]] void give_up(const std::string& what) {
    std::fprintf(stderr, "golden_capture_bench: %s\n", what.c_str());
    std::exit(1);
}

CommandOutput run_writer(bool marker) {
    Command command{writer_path, {mebibytes_text}, {}};
    if (marker) command.args.push_back("marker");
    return check_ok(suite::run_captured(command), "failed to run the writer");
}

// Written as the golden cases are: the exit code, then a marker in the
// standard error bytes, whose failure message shows the text within the
// output limit.
void check_writer_output(bool marker) {
    CommandOutput out = run_writer(marker);
    check_eq(suite::exit_code_of(out), 0, "exit code mismatch for the writer");
    const std::string_view errors = suite::bytes_text(out.stderr_bytes);
    check(errors.find("END\n") != std::string_view::npos,
          [&] { return "writer stderr should contain 'END', got: " + shown_text(errors); });
}

FailureText passing_case() {
    check_writer_output(true);
    return std::nullopt;
}

FailureText failing_case() {
    check_writer_output(false);
    return std::nullopt;
}

// The golden comparison of standard output, rendered as a byte list.
FailureText mismatch_case() {
    CommandOutput out = run_writer(true);
    check_eq(out.stdout_bytes, Bytes{});
    return std::nullopt;
}

class DiscardingOutput : public ByteOutput {
public:
    IoStatus write(std::string_view) override { return {}; }
    IoStatus flush() override { return {}; }
};

// Runs the one case through the driver and the console report; answers the
// seconds the run took.
double run_one_case(CaseFn function) {
    CaseDescriptor desc;
    desc.name = "capture_bench";
    desc.source_path = "bench/capture_bench.cpp";
    desc.kind = CaseKind::Integration;
    desc.case_fn = function;
    std::vector<CaseDescriptor> table{desc};
    PrettyReport report(ReportSink::plain(std::make_shared<DiscardingOutput>()), ReportSettings{});
    auto start = Clock::now();
    auto answer = execute_run(RunOptions{}, table, report, RunSettings{1, std::chrono::seconds(60), {}, {}});
    if (!answer.ok()) give_up("the run failed with an error");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// In the child: runs one variant and prints "<resident before> <peak>".
int run_variant(std::string_view variant) {
    auto before = bench::resident_bytes();
    if (variant == "pass") run_one_case(passing_case);
    else if (variant == "fail") run_one_case(failing_case);
    else give_up("unknown variant");
    auto peak = bench::peak_resident_bytes();
    if (!before || !peak) give_up("cannot read this process's memory figures");
    std::printf("%zu %zu\n", *before, *peak);
    return 0;
}

struct Sample {
    double seconds = 0;
    double bytes_per_byte = 0;
};

Sample run_child(const Command& command, double captured_bytes) {
    auto start = Clock::now();
    auto result = suite::run_captured(command);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result.ok()) give_up("cannot start " + command.program);
    const CommandOutput& out = result.value();
    if (suite::exit_code_of(out) != 0) {
        give_up(command.program + " failed: " + lossy_text(suite::bytes_text(out.stderr_bytes)));
    }
    Sample sample{seconds, 0};
    std::size_t before = 0, peak = 0;
    std::string line(suite::bytes_text(out.stdout_bytes));
    if (std::sscanf(line.c_str(), "%zu %zu", &before, &peak) == 2) {
        sample.bytes_per_byte = static_cast<double>(peak - before) / captured_bytes;
    }
    return sample;
}

// "1.15 (1.02–1.31)": the median over the rounds and, in brackets, the least
// and the greatest value.
std::string spread(std::vector<double> values, const char* format) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    double median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    std::string pattern = std::string(format) + " (" + format + "–" + format + ")";
    char text[128];
    std::snprintf(text, sizeof text, pattern.c_str(), median, values.front(), values.back());
    return text;
}

std::size_t parse_count(const char* text) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || value == 0) give_up(std::string("not a positive number: ") + text);
    return static_cast<std::size_t>(value);
}

}  // namespace
}  // namespace golden

int main(int argc, char** argv) {
    using namespace golden;
    std::filesystem::path self = std::filesystem::absolute(argv[0]);
    writer_path = (self.parent_path() / "golden_output_writer").string();
    std::vector<std::string_view> args(argv + 1, argv + argc);

    if (args.size() == 3 && args[0] == "--variant") {
        mebibytes_text = std::string(args[2]);
        return run_variant(args[1]);
    }
    if (args.size() == 2 && args[0] == "--mismatch") {
        mebibytes_text = std::to_string(parse_count(argv[2]));
        std::printf("%s MiB standard output mismatch: %.2f s\n", mebibytes_text.c_str(), run_one_case(mismatch_case));
        return 0;
    }
    if (args.size() > 2 || (!args.empty() && args[0].starts_with("-"))) {
        give_up("usage: golden_capture_bench [MIB [ROUNDS]] | --mismatch MIB");
    }
    std::size_t mebibytes = args.size() >= 1 ? parse_count(argv[1]) : 256;
    std::size_t rounds = args.size() >= 2 ? parse_count(argv[2]) : 7;
    mebibytes_text = std::to_string(mebibytes);
    double captured = 2.0 * static_cast<double>(mebibytes) * 1024 * 1024;

    Command cat{"bash", {"-c", "\"$0\" \"$1\" 2> >(cat > /dev/null) | cat > /dev/null", writer_path, mebibytes_text}, {}};
    Command pass{self.string(), {"--variant", "pass", mebibytes_text}, {}};
    Command fail{self.string(), {"--variant", "fail", mebibytes_text}, {}};

    std::vector<double> cat_seconds, pass_ratio, fail_ratio, pass_memory, fail_memory;
    for (std::size_t round = 0; round < rounds; ++round) {
        Sample floor = run_child(cat, captured);
        Sample passed = run_child(pass, captured);
        Sample failed = run_child(fail, captured);
        cat_seconds.push_back(floor.seconds);
        pass_ratio.push_back(passed.seconds / floor.seconds);
        fail_ratio.push_back(failed.seconds / floor.seconds);
        pass_memory.push_back(passed.bytes_per_byte);
        fail_memory.push_back(failed.bytes_per_byte);
    }
    std::printf("| %zu MiB on each stream | time: median (min–max) | peak memory per captured byte | rounds |\n",
                mebibytes);
    std::printf("|---|---:|---:|---:|\n");
    std::printf("| two-pipe cat | %s s | | %zu |\n", spread(cat_seconds, "%.2f").c_str(), rounds);
    std::printf("| passing case | %s× the cat | %s bytes | %zu |\n", spread(pass_ratio, "%.2f").c_str(),
                spread(pass_memory, "%.2f").c_str(), rounds);
    std::printf("| failing case, output in the message | %s× the cat | %s bytes | %zu |\n",
                spread(fail_ratio, "%.2f").c_str(), spread(fail_memory, "%.2f").c_str(), rounds);
    return 0;
}
