// Running tools that misbehave, and ending what they leave behind.
#include "selftest/support/hostile_tools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "selftest/support/test_system.hpp"

namespace golden::selftest {

std::vector<std::uint64_t> reported_pids(std::string_view text) {
    std::vector<std::uint64_t> pids;
    // Each search resumes just past the four characters of the last marker, also after a
    // `continue`, so the loop always moves forward.
    for (auto at = text.find("pid:"); at != std::string_view::npos; at = text.find("pid:", at + 4)) {
        // Requires a digit right after the colon. `std::stoull` would throw on text without a
        // number and would itself skip blanks or take a sign, so `pid: 5` is passed over here.
        if (at + 4 >= text.size() || text[at + 4] < '0' || text[at + 4] > '9') continue;
        // The conversion stops at the first character that is not a digit: `pid:12 pid: pid:7`
        // yields 12 and 7.
        pids.push_back(std::stoull(std::string(text.substr(at + 4))));
    }
    return pids;
}

bool process_ends_within(std::uint64_t pid, std::chrono::seconds patience) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < give_up) {
        if (process_has_ended(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline, so a process that ended during the final sleep still
    // counts, and a patience of zero still checks once.
    return process_has_ended(pid);
}

ReportedProcesses::~ReportedProcesses() {
    for (std::uint64_t pid : pids_) {
        if (process_has_ended(pid)) continue;
        end_process(pid);
        // A non-fatal check, so one process that will not go does not keep the loop from ending
        // the others.
        EXPECT_TRUE(process_ends_within(pid, std::chrono::seconds(10))) << "process " << pid << " would not end";
    }
}

void ReportedProcesses::add_from(std::string_view text) {
    for (std::uint64_t pid : reported_pids(text)) {
        // A tool may print the same id more than once; it is kept once, in order of first
        // appearance.
        if (std::find(pids_.begin(), pids_.end(), pid) == pids_.end()) pids_.push_back(pid);
    }
}

void ReportedProcesses::add_from(const IoResult<suite::CommandOutput>& answer) {
    add_from(answer.ok() ? suite::bytes_text(answer.value().stderr_bytes) : std::string_view(answer.error().message));
}

void run_hostile_tools(std::span<const HostileTool> tools) {
    for (const HostileTool& tool : tools) {
        SCOPED_TRACE(tool.title);
        suite::Command command = tool.command;
        // The row's limit replaces whatever the command carried, on a copy, since the rows are
        // const.
        command.time_limit = tool.time_limit;
        const auto start = std::chrono::steady_clock::now();
        const auto answer = suite::run_captured(command);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kNoHang);
        // Declared before the check runs, so its destructor ends the reported processes at the
        // close of this iteration even if the check throws, and only after the question about
        // waited-for children has been asked.
        ReportedProcesses left;
        left.add_from(answer);
        tool.check(answer);
        EXPECT_TRUE(every_child_waited_for());
    }
}

}  // namespace golden::selftest
