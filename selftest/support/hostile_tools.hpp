// Tools that misbehave, run through run_captured one by one, for the tests of
// time limits, the grace period and what a tool leaves behind (on every
// system in tool_time_limits_test.cpp, what only POSIX has in
// posix/suite_child_process_test.cpp). The tools print the ids of the
// processes they start as "pid:N", so that a test can check that they ended
// and end any still running itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "golden/child_process.hpp"

namespace golden::selftest {

// Every process id the tool printed as "pid:N" ("pid:" without digits, as a
// script's own text has it, counts for nothing).
std::vector<std::uint64_t> reported_pids(std::string_view text);

// Whether process `pid` has ended (gone, or a zombie that only its parent's
// wait is left for), polled for up to `patience`.
bool process_ends_within(std::uint64_t pid, std::chrono::seconds patience);

// The processes a test's tools reported: when the test's scope ends, however
// it ends (a failed assertion included), each one still running is ended and
// waited for, and one that will not go fails the test. A test ends what it
// starts, so nothing outlives the test run.
class ReportedProcesses {
public:
    ReportedProcesses() = default;
    ReportedProcesses(const ReportedProcesses&) = delete;
    ReportedProcesses& operator=(const ReportedProcesses&) = delete;
    ~ReportedProcesses();

    // The ids printed in `text`.
    void add_from(std::string_view text);
    // The ids in what run_captured answered: the standard error of a tool
    // that ran, the message of one that did not (which quotes its output).
    void add_from(const IoResult<suite::CommandOutput>& answer);

    const std::vector<std::uint64_t>& pids() const { return pids_; }

private:
    std::vector<std::uint64_t> pids_;
};

struct HostileTool {
    const char* title;
    suite::Command command;
    std::optional<std::chrono::nanoseconds> time_limit;
    // Checks what run_captured answered.
    std::function<void(const IoResult<suite::CommandOutput>&)> check;
};

// Generous: a loaded machine never takes this long, a hang always does.
inline constexpr std::chrono::seconds kNoHang{60};

// Runs each tool with its time limit: the run must not hang, its answer goes
// to the row's check, every child is waited for afterwards, and whatever the
// tool reported starting is ended before the next row.
void run_hostile_tools(std::span<const HostileTool> tools);

}  // namespace golden::selftest
