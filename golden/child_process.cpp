// The tool launcher's policy, the same on every system: the time limit, the
// grace period after the tool's exit, cancellation, when the tool's process
// tree is ended, and how the result is put together. The system's part
// (start, wait-or-read, end the tree, wait for the exit) is golden/platform's.
#include "golden/child_process.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "runner/base/output_limit.hpp"
#include "runner/base/run_under_way.hpp"
#include "golden/platform/guard.hpp"
#include "golden/platform/launched_processes.hpp"
#include "golden/platform/process_descendants.hpp"

namespace golden::suite {

std::string shell_word(std::string_view text) {
    auto literal = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("_./+-:@%,=").find(c) != std::string_view::npos;
    };
    if (!text.empty() && std::all_of(text.begin(), text.end(), literal)) return std::string(text);
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string command_line_text(const Command& command) {
    std::string text = shell_word(command.program);
    for (const std::string& arg : command.args) text += " " + shell_word(arg);
    return text;
}

std::string seconds_text(std::chrono::nanoseconds duration) {
    auto count = duration.count();
    std::string text = std::to_string(count / 1'000'000'000);
    auto fraction = count % 1'000'000'000;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 9 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

std::string timed_out_message(const Command& command, std::string_view stdout_text, std::string_view stderr_text) {
    std::string message = "`" + command_line_text(command) + "` timed out after " +
                          seconds_text(command.time_limit.value_or(std::chrono::nanoseconds{0})) +
                          " s (" + command.time_limit_source + ") and was ended";
    message += "; its standard output so far:\n" + shown_text(stdout_text);
    message += "\nits standard error so far:\n" + shown_text(stderr_text);
    return message;
}

namespace {

using Clock = std::chrono::steady_clock;

// How the watch over a running child ended.
enum class WatchEnd { OutputsEnded, GraceExpired, Cancelled };

// What remains to be known about the child while it is watched.
struct Watch {
    std::optional<Clock::time_point> deadline;
    std::optional<Clock::time_point> grace_ends;
    bool timed_out = false;
};

std::optional<Clock::time_point> next_instant(const Watch& watch) {
    std::optional<Clock::time_point> next = watch.deadline;
    if (watch.grace_ends && (!next || *watch.grace_ends < *next)) next = watch.grace_ends;
    return next;
}

// Reads both outputs until they end, the grace period after the child's exit
// runs out, or the run is cancelled; ends the child's tree at the time limit.
WatchEnd watch_child(platform::ChildProcess& child, Watch& watch) {
    while (platform::outputs_open(child) || !platform::has_exited(child)) {
        if (platform::wait_or_read_until(child, next_instant(watch)) == platform::WaitOutcome::Cancelled) {
            return WatchEnd::Cancelled;
        }
        if (!watch.grace_ends && platform::has_exited(child)) watch.grace_ends = Clock::now() + kOutputGracePeriod;
        auto now = Clock::now();
        if (watch.deadline && now >= *watch.deadline) {
            // Ended now; its exit and the end of its outputs follow.
            platform::end_process_tree(child);
            watch.timed_out = true;
            watch.deadline.reset();
        }
        if (watch.grace_ends && now >= *watch.grace_ends && platform::outputs_open(child)) {
            return WatchEnd::GraceExpired;
        }
    }
    return WatchEnd::OutputsEnded;
}

}  // namespace

IoResult<CommandOutput> run_captured(const Command& command) {
    if (platform::run_cancelled()) {
        return Err{IoError::custom(IoErrorKind::Interrupted, "the run was cancelled before the tool could start")};
    }
    // Started with a run's first tool, never by a run without one (once per
    // process): the guard, which ends the tools of a runner that is killed,
    // and the adoption of the processes that leave a tool's group, to be
    // ended with the tool.
    if (run_under_way()) {
        platform::start_guard();
        platform::adopt_orphaned_descendants();
    }
    auto started = platform::start_process(
        platform::ProcessCommand{command.program, command.args, command.env, command.input,
                                 command.working_directory});
    if (!started) return Err{started.error()};
    platform::ChildProcess& child = started.value();
    Watch watch;
    if (command.time_limit) watch.deadline = Clock::now() + *command.time_limit;

    WatchEnd end = WatchEnd::Cancelled;
    std::optional<IoError> failure;
    try {
        end = watch_child(child, watch);
    } catch (const std::bad_alloc&) {
        failure = IoError::custom(IoErrorKind::OutOfMemory, "no memory left for the tool's output");
    }
    // Whatever of the tree is still there goes with the tool, unless the tool
    // ended in the ordinary way.
    if (end != WatchEnd::OutputsEnded || watch.timed_out || failure) platform::end_process_tree(child);
    IoResult<platform::ExitStatus> status = platform::wait_for_exit(child);
    CommandOutput result;
    result.stdout_bytes = platform::take_stdout(child);
    result.stderr_bytes = platform::take_stderr(child);

    if (failure) return Err{std::move(*failure)};
    if (end == WatchEnd::Cancelled) {
        return Err{IoError::custom(IoErrorKind::Interrupted, "the run was cancelled while the tool ran; it was ended")};
    }
    if (!status) return Err{status.error()};
    result.status = status.value();
    if (watch.timed_out) {
        return Err{IoError::custom(IoErrorKind::TimedOut, timed_out_message(command, bytes_text(result.stdout_bytes),
                                                                              bytes_text(result.stderr_bytes)))};
    }
    return result;
}

std::int32_t exit_code_of(const CommandOutput& output) { return output.status.code.value_or(-1); }

}  // namespace golden::suite
