// The system calls golden_fake_tool needs, one file per platform
// (fake_tool_posix.cpp, fake_tool_win32.cpp), so that the tool's actions stay
// portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace golden::fake_tool {

// Reads standard input to its end, bytes unchanged.
std::string read_all_input();

// Closes this process's standard output and error, as a program that goes on
// in the background without them does.
void close_outputs();

std::uint64_t own_process_id();

// Starts a copy of this program in the background, holding this process's
// three standard streams, with `actions` as its FAKE_TOOL_ACTIONS; its
// process id, or 0 when it could not be started.
std::uint64_t start_background_copy(const std::string& actions);

// Runs `program` with `args`, on this process's streams, and waits for it;
// its exit code, or -1 when it could not be started.
int run_program(const std::string& program, const std::vector<std::string>& args);

// Ends this process by signal `number` where the system has signals; false
// (and nothing happens) where it has none.
bool die_by_signal(int number);

// Ends this process by raising the structured exception `code`, which nothing
// handles, where the system has them; false (and nothing happens) elsewhere.
bool die_by_exception(std::uint32_t code);

}  // namespace golden::fake_tool
