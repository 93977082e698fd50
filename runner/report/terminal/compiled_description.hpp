// Reading a compiled terminal description file. The file is taken apart
// here, never by the terminal library, which trusts the file's section sizes
// and offsets and reads past its buffers when they lie.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

// Whether `bytes` hold a compiled description whose sections fit the file,
// whose name and string tables end in NUL bytes and whose string offsets are
// -1 (absent), -2 (cancelled) or inside their table, with or without the
// extended section.
bool is_sound_compiled_description(std::string_view bytes);

// The standard section of a compiled description, indexed as the format
// orders the capabilities (the terminal library's name tables hold that
// order). Negative numbers are absent (-1) or cancelled (-2).
struct CompiledCapabilities {
    // The names section, "name|alias|...|long name", without its NUL.
    std::string names;
    std::vector<bool> booleans;
    std::vector<int> numbers;
    // Nothing where a string is absent or cancelled.
    std::vector<std::optional<std::string>> strings;
};

// The largest file the terminal library reads as one description, and the
// longest names section it keeps.
inline constexpr std::size_t kLargestCompiledDescription = 32768;
inline constexpr std::size_t kLongestNames = 255;

// Takes a compiled description apart, refusing what is_sound_compiled_description
// refuses and files larger than any description. The extended section is
// checked but not read: only standard capabilities are used.
std::optional<CompiledCapabilities> parse_compiled_description(std::string_view bytes);

// The file the terminal database holds for `name`, found in the library's
// order: TERMINFO, $HOME/.terminfo, the entries of TERMINFO_DIRS, then the
// system directories. Nothing when there is none.
std::optional<std::filesystem::path> find_compiled_description(const std::string& name);

}  // namespace golden
