// Windows has no terminal database and no terminfo library: no capability
// names, no expansion through a library (the caller expands the built-in
// description's capabilities itself).
#include "runner/platform/terminfo.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace golden::platform {

bool has_terminfo_library() { return false; }

std::span<const char* const> terminfo_boolean_names() { return {}; }
std::span<const char* const> terminfo_number_names() { return {}; }
std::span<const char* const> terminfo_string_names() { return {}; }

std::optional<std::string> terminfo_expand(const std::string&, const std::array<int, 9>&) { return std::nullopt; }

std::optional<std::string> read_small_regular_file(const std::filesystem::path& path, std::size_t largest) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    auto size = std::filesystem::file_size(path, error);
    if (error || size > largest) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.size() > largest) return std::nullopt;
    return bytes;
}

}  // namespace golden::platform
