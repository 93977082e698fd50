// What a passing case that checks standard error costs against the floor of
// capturing at all. The tool (golden_output_writer) writes MIB mebibytes on
// each of standard output and standard error.
//
//   floor    posix_spawn of the tool with its outputs on two pipes, a poll
//            loop that reads each pipe into a buffer grown with realloc, and
//            waitpid: keeping the bytes, and nothing else
//   subject  the case, run by the run driver with a report that writes
//            nothing: run_captured of the tool, its exit code checked, and
//            the marker looked for in the standard error text, with the
//            message that would show that text
//
// Both run in this process, alternately, one pair per iteration (the order
// swapping every round), so a busy machine slows both alike. The counters are
// the medians over the rounds: each side's wall and CPU time, the per-round
// ratios of the subject to the floor, and the peak memory of each side (the
// highest resident size during its run less what was resident before it) per
// captured byte. The iteration time is the subject's wall time.
//
//   golden_capture_floor_bench [--mib=N] [--rounds=N] [benchmark options]
//                              default 256 MiB per stream, 5 rounds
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
#include <string>
#include <string_view>
#include <vector>

#include "bench/process_memory.hpp"
#include "golden/child_process.hpp"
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
std::size_t rounds = 5;

// One output pipe of the floor's child, read into a realloc-grown block.
struct FloorStream {
    int fd = -1;
    unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    // Answers false when the block cannot grow.
    bool read_some() {
        constexpr std::size_t kRoom = 64 * 1024;
        if (capacity - size < kRoom) {
            std::size_t wanted = std::max(kRoom, capacity * 2);
            void* grown = std::realloc(data, wanted);
            if (grown == nullptr) return false;
            data = static_cast<unsigned char*>(grown);
            capacity = wanted;
        }
        ssize_t count = ::read(fd, data + size, capacity - size);
        if (count > 0) {
            size += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            ::close(fd);
            fd = -1;
        }
        return true;
    }
};

// The floor: the tool's two outputs captured and kept, then released.
// Answers the bytes captured, or 0 when something failed.
std::size_t capture_floor() {
    int out[2], err[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::string marker = "marker";
    char* argv[] = {writer_path.data(), mebibytes_text.data(), marker.data(), nullptr};
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, writer_path.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    for (int fd : {in[0], in[1], out[1], err[1]}) ::close(fd);
    FloorStream streams[2] = {{out[0]}, {err[0]}};
    bool grew = true;
    for (FloorStream& stream : streams) ::fcntl(stream.fd, F_SETFL, O_NONBLOCK);
    while (grew && (streams[0].fd >= 0 || streams[1].fd >= 0)) {
        pollfd fds[2];
        FloorStream* open[2];
        nfds_t count = 0;
        for (FloorStream& stream : streams) {
            if (stream.fd < 0) continue;
            open[count] = &stream;
            fds[count++] = {stream.fd, POLLIN, 0};
        }
        if (::poll(fds, count, -1) < 0 && errno != EINTR) break;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents != 0) grew = grew && open[i]->read_some();
        }
    }
    std::size_t captured = streams[0].size + streams[1].size;
    for (FloorStream& stream : streams) {
        if (stream.fd >= 0) ::close(stream.fd);
        std::free(stream.data);
    }
    int status = 0;
    if (spawned == 0) ::waitpid(pid, &status, 0);
    return spawned == 0 && grew && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? captured : 0;
}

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

// The subject: the case through the run driver. Answers the bytes captured,
// or 0 when the case did not pass.
std::size_t capture_subject() {
    CaseDescriptor desc;
    desc.name = "capture_floor_bench";
    desc.source_path = "bench/capture_floor_bench_posix.cpp";
    desc.kind = CaseKind::Integration;
    desc.case_fn = passing_case;
    std::vector<CaseDescriptor> table{desc};
    PrettyReport report(ReportSink::plain(std::make_shared<DiscardingOutput>()), ReportSettings{});
    subject_captured = 0;
    auto answer = execute_run(RunOptions{}, table, report, RunSettings{1, std::chrono::seconds(60), {}, {}});
    return answer.ok() ? subject_captured : 0;
}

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

void BM_CapturePassingCase(benchmark::State& state) {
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
    state.SetLabel(mebibytes_text + " MiB per stream");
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
        } else if (arg.starts_with("--rounds=")) {
            rounds = parse_count(arg.substr(9));
        } else {
            std::fprintf(stderr, "usage: golden_capture_floor_bench [--mib=N] [--rounds=N] [benchmark options]\n");
            return 1;
        }
    }
    writer_path = (std::filesystem::absolute(argv[0]).parent_path() / "golden_output_writer").string();
    benchmark::RegisterBenchmark("BM_CapturePassingCase", BM_CapturePassingCase)
        ->Iterations(static_cast<benchmark::IterationCount>(rounds))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
