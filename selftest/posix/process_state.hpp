// What /proc says of a process, for tests that check that processes ended.
// A zombie has ended: only its parent's wait is left.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <optional>
#include <string>

namespace golden::selftest {

// The state letter of process `pid` ('R', 'S', 'Z' for a zombie, ...), or
// nothing once it is gone altogether.
inline std::optional<char> process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The name in parentheses may hold anything; the state follows its last ')'.
    const auto name_end = line.rfind(") ");
    if (name_end == std::string::npos || name_end + 2 >= line.size()) return std::nullopt;
    return line[name_end + 2];
}

inline bool is_zombie(pid_t pid) { return process_state(pid) == 'Z'; }

// Gone, or a zombie.
inline bool process_gone(pid_t pid) {
    const std::optional<char> state = process_state(pid);
    return !state || *state == 'Z';
}

}  // namespace golden::selftest
