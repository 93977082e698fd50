// The system's terminfo library, where there is one: the names it gives the
// standard capabilities, the expansion of parameterized capability strings,
// and a bounded read of a compiled description file. The library keeps
// process-wide state (the expansion buffer), so expansion runs under one lock
// and nothing handed back points into the library's memory.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runner/values/io_error.hpp"

namespace golden::platform {

// Whether the system has a terminal database and a terminfo library at all
// (Windows has neither).
bool has_terminfo_library();

// The library's names of the standard boolean, numeric and string
// capabilities, in the order a compiled description stores them; empty
// without a library.
std::span<const char* const> terminfo_boolean_names();
std::span<const char* const> terminfo_number_names();
std::span<const char* const> terminfo_string_names();

// Expands `text` with nine numeric parameters through the library, leaving
// out the padding and delays it specifies ("$<2>"). Nothing when the library
// refuses the text or there is no library. The caller makes sure the text
// takes no string parameter and holds no NUL byte.
std::optional<std::string> terminfo_expand(const std::string& text, const std::array<int, 9>& parameters);

// The bytes of the file at `path` when it is a regular file of at most
// `largest` bytes; nothing otherwise (a fifo or a device would block the
// reader or never end).
std::optional<std::string> read_small_regular_file(const std::filesystem::path& path, std::size_t largest);

}  // namespace golden::platform
