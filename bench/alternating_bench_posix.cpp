// Times two programs as whole processes, alternately: a subject and its
// floor. Each round starts the subject STARTS times and the floor STARTS
// times, one process after another (which side goes first swaps every round,
// so that neither always follows the other), and each process is started with
// posix_spawn and reaped with wait4, so that nothing but the program itself
// is counted: no shell, no loop of other programs. Per round it takes the
// wall time, the CPU time (user + system, as the kernel accounts the reaped
// process and the processes it reaped in turn) per start and the highest peak
// resident size of one process; the ratio of the subject to the floor is
// taken round by round, so a machine whose speed drifts moves both sides
// alike. It prints, for every figure, the minimum, the median and the
// maximum over the rounds, and the number of rounds.
//
//   golden_alternating_bench [OPTIONS] SUBJECT [ARG...] --vs FLOOR [ARG...]
//     --rounds=N           rounds (default 9)
//     --starts=N           starts of each side per round (default 1)
//     --warmup=N           unmeasured starts of each side first (default 1)
//     --subject-status=N   the exit status the subject must end with (default 0)
//     --floor-status=N     the exit status the floor must end with (default 0)
//     --bytes=N            also print the peak memory per byte of N bytes
//                          (what each side captured)
//     --calls=N            also print the subject's CPU time beyond the
//                          floor's per call, for sides that each make N
//                          calls of the same tool (the runner's share of one)
//     --command=TEXT       the command to quote beside each row of the table
//
// Both sides read /dev/null and write to /dev/null. A process that does not
// end with its expected status (a signal, another exit code, a program that
// cannot start) stops the measurement with an error: a failing run is not a
// figure.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

struct Side {
    const char* name;
    std::vector<char*> argv;  // null-terminated
    int expected_status = 0;
};

struct Options {
    std::size_t rounds = 9;
    std::size_t starts = 1;
    std::size_t warmup = 1;
    double bytes = 0;
    std::size_t calls = 0;
    std::string command;
    Side subject{"subject", {}, 0};
    Side floor{"floor", {}, 0};
};

// One round of one side: per start, and the highest peak of one process.
struct Sample {
    double wall_seconds = 0;
    double cpu_seconds = 0;
    double peak_bytes = 0;
};

[[noreturn]] void give_up(const std::string& what) {
    std::fprintf(stderr, "golden_alternating_bench: %s\n", what.c_str());
    std::exit(1);
}

[[noreturn]] void usage(const std::string& what) {
    give_up(what +
            "\nusage: golden_alternating_bench [--rounds=N] [--starts=N] [--warmup=N] [--subject-status=N] "
            "[--floor-status=N] [--bytes=N] [--calls=N] [--command=TEXT] SUBJECT [ARG...] --vs FLOOR [ARG...]");
}

std::size_t parse_count(std::string_view option, std::string_view text, bool zero_allowed) {
    std::string digits(text);
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (digits.empty() || end == digits.c_str() || *end != '\0' || errno != 0 || digits[0] == '-' ||
        (value == 0 && !zero_allowed)) {
        usage(std::string(option) + " needs a " + (zero_allowed ? "whole" : "positive whole") + " number, not '" +
              digits + "'");
    }
    return static_cast<std::size_t>(value);
}

double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

double monotonic_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Starts `side` `starts` times, one after another, and answers its cost per
// start. Stops the program when a start fails or ends otherwise than expected.
Sample run_side(const Side& side, std::size_t starts) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) give_up("cannot set up posix_spawn");
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Sample sample;
    const double start = monotonic_seconds();
    for (std::size_t i = 0; i < starts; ++i) {
        pid_t pid = 0;
        int spawned = ::posix_spawn(&pid, side.argv[0], &actions, nullptr, side.argv.data(), environ);
        if (spawned != 0) {
            give_up(std::string("cannot start the ") + side.name + " " + side.argv[0] + ": " + std::strerror(spawned));
        }
        int status = 0;
        rusage usage{};
        while (::wait4(pid, &status, 0, &usage) < 0) {
            if (errno != EINTR) give_up(std::string("cannot wait for the ") + side.name + ": " + std::strerror(errno));
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != side.expected_status) {
            std::string how = WIFEXITED(status) ? "with status " + std::to_string(WEXITSTATUS(status))
                                                : "by signal " + std::to_string(WTERMSIG(status));
            give_up(std::string("the ") + side.name + " " + side.argv[0] + " ended " + how + ", not with status " +
                    std::to_string(side.expected_status));
        }
        sample.cpu_seconds += seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
        sample.peak_bytes = std::max(sample.peak_bytes, static_cast<double>(usage.ru_maxrss) * 1024.0);
    }
    sample.wall_seconds = monotonic_seconds() - start;
    ::posix_spawn_file_actions_destroy(&actions);
    const double per_start = 1.0 / static_cast<double>(starts);
    sample.wall_seconds *= per_start;
    sample.cpu_seconds *= per_start;
    return sample;
}

// The minimum, median and maximum of `values` (not empty).
struct Spread {
    double least, median, most;
};

Spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

// A value in the unit that suits it.
std::string shown(double value, std::string_view unit) {
    char text[64];
    if (unit == "s") {
        if (value < 1e-3) {
            std::snprintf(text, sizeof text, "%.1f µs", value * 1e6);
        } else if (value < 1) {
            std::snprintf(text, sizeof text, "%.2f ms", value * 1e3);
        } else {
            std::snprintf(text, sizeof text, "%.2f s", value);
        }
    } else if (unit == "B") {
        std::snprintf(text, sizeof text, "%.1f MiB", value / (1024.0 * 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%.3f B", value);
    }
    return text;
}

std::string shown(const Spread& spread, std::string_view unit) {
    return shown(spread.median, unit) + " (" + shown(spread.least, unit) + "–" + shown(spread.most, unit) + ")";
}

// A time that may be below zero (a subject that beat its floor in a round).
std::string signed_shown(const Spread& spread) {
    auto one = [](double value) { return (value < 0 ? "-" : "") + shown(value < 0 ? -value : value, "s"); };
    return one(spread.median) + " (" + one(spread.least) + "–" + one(spread.most) + ")";
}

void print_row(const char* figure, const std::vector<double>& subject, const std::vector<double>& floor,
               std::string_view unit, const Options& options) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < subject.size(); ++i) ratios.push_back(floor[i] > 0 ? subject[i] / floor[i] : 0);
    const Spread ratio = spread_of(ratios);
    std::printf("| %s | %s | %s | %.3f× | %.3f×–%.3f× | %zu | `%s` |\n", figure,
                shown(spread_of(subject), unit).c_str(), shown(spread_of(floor), unit).c_str(), ratio.median,
                ratio.least, ratio.most, subject.size(), options.command.c_str());
}

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value_of = [&](std::string_view prefix) { return arg.substr(prefix.size()); };
        if (arg.starts_with("--rounds=")) {
            options.rounds = parse_count("--rounds", value_of("--rounds="), false);
        } else if (arg.starts_with("--starts=")) {
            options.starts = parse_count("--starts", value_of("--starts="), false);
        } else if (arg.starts_with("--warmup=")) {
            options.warmup = parse_count("--warmup", value_of("--warmup="), true);
        } else if (arg.starts_with("--subject-status=")) {
            options.subject.expected_status =
                static_cast<int>(parse_count("--subject-status", value_of("--subject-status="), true));
        } else if (arg.starts_with("--floor-status=")) {
            options.floor.expected_status =
                static_cast<int>(parse_count("--floor-status", value_of("--floor-status="), true));
        } else if (arg.starts_with("--bytes=")) {
            options.bytes = static_cast<double>(parse_count("--bytes", value_of("--bytes="), false));
        } else if (arg.starts_with("--calls=")) {
            options.calls = parse_count("--calls", value_of("--calls="), false);
        } else if (arg.starts_with("--command=")) {
            options.command = std::string(value_of("--command="));
        } else if (arg.starts_with("--")) {
            usage("unknown option " + std::string(arg));
        } else {
            break;
        }
    }
    Side* side = &options.subject;
    for (; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--vs") {
            if (side == &options.floor) usage("--vs is given twice");
            side = &options.floor;
            continue;
        }
        side->argv.push_back(argv[i]);
    }
    if (options.subject.argv.empty()) usage("no subject is named");
    if (options.floor.argv.empty()) usage("no floor is named after --vs");
    if (options.subject.expected_status > 255 || options.floor.expected_status > 255) {
        usage("an exit status is at most 255");
    }
    options.subject.argv.push_back(nullptr);
    options.floor.argv.push_back(nullptr);
    if (options.command.empty()) options.command = "golden_alternating_bench";
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (options.warmup > 0) {
        run_side(options.subject, options.warmup);
        run_side(options.floor, options.warmup);
    }
    std::vector<double> subject_wall, floor_wall, subject_cpu, floor_cpu, subject_peak, floor_peak;
    for (std::size_t round = 0; round < options.rounds; ++round) {
        Sample subject, floor;
        if (round % 2 == 0) {
            floor = run_side(options.floor, options.starts);
            subject = run_side(options.subject, options.starts);
        } else {
            subject = run_side(options.subject, options.starts);
            floor = run_side(options.floor, options.starts);
        }
        subject_wall.push_back(subject.wall_seconds);
        floor_wall.push_back(floor.wall_seconds);
        subject_cpu.push_back(subject.cpu_seconds);
        floor_cpu.push_back(floor.cpu_seconds);
        subject_peak.push_back(subject.peak_bytes);
        floor_peak.push_back(floor.peak_bytes);
    }
    std::printf("| figure | subject: median (min–max) | floor: median (min–max) | ratio (median) | ratio (min–max) | "
                "rounds | command |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---|\n");
    const char* per = options.starts > 1 ? " per start" : "";
    print_row((std::string("wall time") + per).c_str(), subject_wall, floor_wall, "s", options);
    print_row((std::string("CPU time") + per).c_str(), subject_cpu, floor_cpu, "s", options);
    print_row("peak memory", subject_peak, floor_peak, "B", options);
    if (options.bytes > 0) {
        auto per_byte = [&](std::vector<double> peaks) {
            for (double& peak : peaks) peak /= options.bytes;
            return peaks;
        };
        print_row("peak memory per captured byte", per_byte(subject_peak), per_byte(floor_peak), "B/B", options);
    }
    if (options.calls > 0) {
        // Round by round, what the subject spends beyond the floor, shared
        // out over the calls both sides made.
        std::vector<double> beyond;
        for (std::size_t i = 0; i < subject_cpu.size(); ++i) {
            beyond.push_back((subject_cpu[i] - floor_cpu[i]) / static_cast<double>(options.calls));
        }
        std::printf("\n| figure | median (min–max) | calls per side | rounds | command |\n|---|---:|---:|---:|---|\n");
        std::printf("| CPU time beyond the floor per call | %s | %zu | %zu | `%s` |\n",
                    signed_shown(spread_of(beyond)).c_str(), options.calls, beyond.size(), options.command.c_str());
    }
    return 0;
}
