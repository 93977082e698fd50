// What a case costs against the floor of capturing at all, in two
// benchmarks. The tool (golden_output_writer) writes MIB mebibytes on each of
// standard output and standard error (BM_CapturePassingCase), or
// MISMATCH_MIB mebibytes on standard output alone (BM_StdoutMismatchReport).
//
// BM_CapturePassingCase
//   floor    posix_spawn of the tool with its outputs on two pipes, a poll
//            loop that reads each pipe into a buffer grown with realloc, and
//            waitpid: keeping the bytes, and nothing else
//   subject  the case, run by the run driver with a report that writes
//            nothing: run_captured of the tool, its exit code checked, and
//            the marker looked for in the standard error text, with the
//            message that would show that text
// BM_StdoutMismatchReport
//   floor    the same capture, then the standard output rendered once as a
//            byte list within the output limit (GOLDEN_OUTPUT_LIMIT): keeping
//            the bytes and showing a bounded excerpt of them
//   subject  a failing case, run by the run driver with the console report
//            writing nowhere: run_captured of the tool and its standard
//            output compared by GoldenRun with an empty golden file, whose
//            failure report and the report of the case show the output
//            within the limit
//
// Both run in this process, alternately, one pair per iteration (the order
// swapping every round), so a busy machine slows both alike. The counters are
// the medians over the rounds: each side's wall and CPU time, the per-round
// ratios of the subject to the floor, and the peak memory of each side (the
// highest resident size during its run less what was resident before it) per
// captured byte. The iteration time is the subject's wall time.
//
//   golden_capture_floor_bench [--mib=N] [--mismatch-mib=N] [--rounds=N] [benchmark options]
//                              default 256 MiB per stream, 512 MiB of
//                              mismatching standard output, 5 rounds
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/kept_pipes_posix.hpp"
#include "bench/process_memory.hpp"
#include "golden/child_process.hpp"
#include "golden/golden_compare.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/base/output_limit.hpp"
#include "runner/cases/check.hpp"
#include "runner/execution/run_driver.hpp"
#include "runner/report/pretty_report.hpp"

extern char** environ;

namespace golden {
namespace {

using Clock = std::chrono::steady_clock;

std::string writer_path;
std::string mebibytes_text = "256";
std::string mismatch_mebibytes_text = "512";
std::size_t rounds = 5;
// Holds the empty golden file mismatch.stdout of BM_StdoutMismatchReport.
std::filesystem::path mismatch_golden_dir;

// The floor: the tool, run with `mode` ("marker" or "stdout"), its two
// outputs captured and kept, with `render` the standard output shown once
// within the output limit, then released. Answers the bytes captured, or 0
// when something failed.
std::size_t capture_floor_of(const std::string& mebibytes, const std::string& mode, bool render) {
    int out[2], err[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::string size_argument = mebibytes;
    std::string mode_argument = mode;
    char* argv[] = {writer_path.data(), size_argument.data(), mode_argument.data(), nullptr};
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, writer_path.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    for (int fd : {in[0], in[1], out[1], err[1]}) ::close(fd);
    golden::bench::KeptPipe streams[2] = {{out[0]}, {err[0]}};
    const bool grew = golden::bench::keep_both(streams) == golden::bench::Kept::All;
    std::size_t captured = streams[0].size + streams[1].size;
    if (render && grew) {
        std::string shown = render_bytes(std::span<const std::uint8_t>(streams[0].data, streams[0].size), output_limit());
        benchmark::DoNotOptimize(shown.data());
    }
    for (golden::bench::KeptPipe& stream : streams) stream.release();
    int status = 0;
    if (spawned == 0) ::waitpid(pid, &status, 0);
    return spawned == 0 && grew && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? captured : 0;
}

std::size_t capture_floor() { return capture_floor_of(mebibytes_text, "marker", false); }

std::size_t mismatch_floor() { return capture_floor_of(mismatch_mebibytes_text, "stdout", true); }

// The subject's case, written as the golden cases are.
std::size_t subject_captured = 0;

FailureText passing_case() {
    suite::CommandOutput out =
        check_ok(suite::run_captured(suite::Command{writer_path, {mebibytes_text, "marker"}, {}}),
                 "failed to run the writer");
    check_eq(suite::exit_code_of(out), 0, "exit code mismatch for the writer");
    const std::string_view errors = suite::bytes_text(out.stderr_bytes);
    check(errors.find("END\n") != std::string_view::npos,
          [&] { return "writer stderr should contain 'END', got: " + shown_text(errors); });
    subject_captured = out.stdout_bytes.size() + out.stderr_bytes.size();
    return std::nullopt;
}

class DiscardingOutput : public ByteOutput {
public:
    IoStatus write(std::string_view) override { return {}; }
    IoStatus flush() override { return {}; }
};

// The failing case: standard output against an empty golden file.
FailureText mismatching_case() {
    const suite::Command command{writer_path, {mismatch_mebibytes_text, "stdout"}, {}};
    const suite::CommandOutput out = check_ok(suite::run_captured(command), "failed to run the writer");
    subject_captured = out.stdout_bytes.size() + out.stderr_bytes.size();
    suite::GoldenRun golden(mismatch_golden_dir, "mismatch", command, out);
    golden.check_stdout();
    return std::nullopt;
}

// Runs `function` as the one case of a run through the run driver; answers
// the bytes it captured, or 0 when the case did not end as `should_pass` says.
std::size_t run_subject_case(CaseFn function, bool should_pass) {
    CaseDescriptor desc;
    desc.name = "capture_floor_bench";
    desc.source_path = "bench/capture_floor_bench_posix.cpp";
    desc.kind = CaseKind::Integration;
    desc.case_fn = function;
    std::vector<CaseDescriptor> table{desc};
    PrettyReport report(ReportSink::plain(std::make_shared<DiscardingOutput>()), ReportSettings{});
    subject_captured = 0;
    auto answer = execute_run(RunOptions{}, table, report, RunSettings{1, std::chrono::seconds(60), {}, {}});
    return answer.ok() && answer.value() == should_pass ? subject_captured : 0;
}

std::size_t capture_subject() { return run_subject_case(passing_case, true); }

std::size_t mismatch_subject() { return run_subject_case(mismatching_case, false); }

double process_cpu_seconds() {
    timespec spent{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) * 1e-9;
}

struct Sample {
    double wall = 0;
    double cpu = 0;
    double bytes_per_byte = 0;
    bool ok = false;
};

template <class Capture>
Sample measure(Capture capture) {
    const auto before = bench::resident_bytes();
    const bool restarted = bench::restart_peak_resident();
    const double cpu_start = process_cpu_seconds();
    const auto start = Clock::now();
    const std::size_t captured = capture();
    Sample sample;
    sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
    sample.cpu = process_cpu_seconds() - cpu_start;
    const auto peak = bench::peak_resident_since_restart();
    sample.ok = captured > 0 && restarted && before && peak;
    if (sample.ok) {
        sample.bytes_per_byte =
            static_cast<double>(*peak > *before ? *peak - *before : 0) / static_cast<double>(captured);
    }
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <class Floor, class Subject>
void compare_with_floor(benchmark::State& state, Floor capture_floor, Subject capture_subject,
                        const std::string& label) {
    std::vector<double> floor_wall, floor_cpu, subject_wall, subject_cpu, wall_ratio, cpu_ratio, floor_memory, memory;
    std::size_t round = 0;
    for (auto _ : state) {
        Sample floor, subject;
        if (round++ % 2 == 0) {
            floor = measure(capture_floor);
            subject = measure(capture_subject);
        } else {
            subject = measure(capture_subject);
            floor = measure(capture_floor);
        }
        if (!floor.ok || !subject.ok) {
            state.SkipWithError("a capture failed, or the memory figures cannot be read");
            return;
        }
        state.SetIterationTime(subject.wall);
        floor_wall.push_back(floor.wall);
        floor_cpu.push_back(floor.cpu);
        subject_wall.push_back(subject.wall);
        subject_cpu.push_back(subject.cpu);
        wall_ratio.push_back(subject.wall / floor.wall);
        cpu_ratio.push_back(subject.cpu / floor.cpu);
        floor_memory.push_back(floor.bytes_per_byte);
        memory.push_back(subject.bytes_per_byte);
    }
    state.counters["floor_s"] = median(floor_wall);
    state.counters["floor_cpu_s"] = median(floor_cpu);
    state.counters["subject_s"] = median(subject_wall);
    state.counters["subject_cpu_s"] = median(subject_cpu);
    state.counters["wall_ratio"] = median(wall_ratio);
    state.counters["cpu_ratio"] = median(cpu_ratio);
    state.counters["floor_B_per_B"] = median(floor_memory);
    state.counters["B_per_B"] = median(memory);
    state.SetLabel(label);
}

void BM_CapturePassingCase(benchmark::State& state) {
    compare_with_floor(state, capture_floor, capture_subject, mebibytes_text + " MiB per stream");
}

void BM_StdoutMismatchReport(benchmark::State& state) {
    compare_with_floor(state, mismatch_floor, mismatch_subject, mismatch_mebibytes_text + " MiB of standard output");
}

std::size_t parse_count(std::string_view text) {
    std::string digits(text);
    char* end = nullptr;
    unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (end == digits.c_str() || *end != '\0' || value == 0) {
        std::fprintf(stderr, "golden_capture_floor_bench: not a positive number: %s\n", digits.c_str());
        std::exit(1);
    }
    return static_cast<std::size_t>(value);
}

}  // namespace
}  // namespace golden

int main(int argc, char** argv) {
    using namespace golden;
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--mib=")) {
            mebibytes_text = std::to_string(parse_count(arg.substr(6)));
        } else if (arg.starts_with("--mismatch-mib=")) {
            mismatch_mebibytes_text = std::to_string(parse_count(arg.substr(15)));
        } else if (arg.starts_with("--rounds=")) {
            rounds = parse_count(arg.substr(9));
        } else {
            std::fprintf(stderr, "usage: golden_capture_floor_bench [--mib=N] [--mismatch-mib=N] [--rounds=N] "
                                 "[benchmark options]\n");
            return 1;
        }
    }
    writer_path = (std::filesystem::absolute(argv[0]).parent_path() / "golden_output_writer").string();
    mismatch_golden_dir = std::filesystem::temp_directory_path() /
                          ("golden_capture_floor_bench." + std::to_string(::getpid()));
    std::error_code made;
    std::filesystem::create_directories(mismatch_golden_dir, made);
    std::FILE* golden_file = std::fopen((mismatch_golden_dir / "mismatch.stdout").c_str(), "wb");
    if (made || golden_file == nullptr) {
        std::fprintf(stderr, "golden_capture_floor_bench: cannot make %s\n", mismatch_golden_dir.c_str());
        return 1;
    }
    std::fclose(golden_file);
    using Benchmark = void (*)(benchmark::State&);
    for (auto [name, function] : {std::pair<const char*, Benchmark>{"BM_CapturePassingCase", BM_CapturePassingCase},
                                  std::pair<const char*, Benchmark>{"BM_StdoutMismatchReport", BM_StdoutMismatchReport}}) {
        benchmark::RegisterBenchmark(name, function)
            ->Iterations(static_cast<benchmark::IterationCount>(rounds))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(mismatch_golden_dir, made);
    return 0;
}
