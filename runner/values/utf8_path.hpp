// Paths to and from the UTF-8 text the program holds. The narrow string forms
// of std::filesystem::path use the ANSI code page on Windows; going through
// char8_t makes the text UTF-8 on every platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace golden {

inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace golden
