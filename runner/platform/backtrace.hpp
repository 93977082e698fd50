// The call stack of the current thread, as the system's symbol lookup names
// its frames.
#pragma once

#include <string>
#include <vector>

namespace golden::platform {

// One entry per frame, innermost first, at most `max_frames`. An entry holds
// the mangled name between "(" and "+" when the system found one, as in
// "binary(_ZN6golden4failE+0x1c) [0x55...]"; an unnamed frame shows its
// address as " [0x...]".
std::vector<std::string> current_backtrace(int max_frames);

}  // namespace golden::platform
