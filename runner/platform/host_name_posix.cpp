// The host name from gethostname.
#include "runner/platform/host_name.hpp"

#include <unistd.h>

#include <array>
#include <cstring>

namespace golden::platform {

// Asks gethostname for at most 255 bytes of a zeroed 256, so a zero ends the name even when it is
// cut short.
std::string host_name() {
    std::array<char, 256> buffer{};
    if (gethostname(buffer.data(), buffer.size() - 1) != 0 || buffer[0] == '\0') return "localhost";
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace golden::platform
