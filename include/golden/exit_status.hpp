// How a tool run ended, in words for a person reading an explanation.
#pragma once

#include <string>

#include "golden/child_process.hpp"

namespace golden::suite {

// "exit code 3"; "exit code -1073741819 (0xC0000005, an access violation)"
// for a Windows crash; for a child that a signal ended, "no exit code, ended by
// signal 9 (SIGKILL)".
std::string ending_text(const CommandOutput& output);

}  // namespace golden::suite
