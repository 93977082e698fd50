// The executable's name from the link /proc/self/exe, where the system has it.
#include "runner/platform/executable_name.hpp"

#include <unistd.h>

#include <array>

namespace golden::platform {

std::string executable_name() {
    std::array<char, 4096> buffer{};
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    // A replaced executable reads as "PATH (deleted)".
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path.substr(path.rfind('/') + 1);
}

}  // namespace golden::platform
