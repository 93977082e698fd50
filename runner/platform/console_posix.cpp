// A POSIX system has no Windows console: its terminals take escape sequences.
#include "runner/platform/console.hpp"

namespace golden {

std::shared_ptr<WindowsConsole> platform::console() { return nullptr; }

}  // namespace golden
