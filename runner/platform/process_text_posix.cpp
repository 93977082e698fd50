// The command line and environment on POSIX: the bytes as they are.
#include "runner/platform/process_text.hpp"

#include <cstdlib>

// Answers are copies in strings the caller owns, so they stay valid when the environment changes
// later.
extern char** environ;

namespace golden::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::vector<std::string> environment_entries() {
    std::vector<std::string> entries;
    // environ itself may be null, as after glibc's clearenv; the list is then empty.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    // Only an unset variable gives nothing; one set as "NAME=" gives an empty string.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool environment_names_ignore_case() { return false; }

}  // namespace golden::platform
