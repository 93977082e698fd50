// A structural check of a compiled terminal description file, made before the
// terminal library reads it: the library trusts the file's section sizes and
// reads past a string table that does not end in a NUL byte.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace golden {

// Whether `bytes` hold a compiled description whose sections fit the file,
// whose name and string tables end in NUL bytes and whose string offsets are
// -1 (absent), -2 (cancelled) or inside their table, with or without the
// extended section.
bool is_sound_compiled_description(std::string_view bytes);

// The file the terminal database holds for `name`, found in the library's
// order: TERMINFO, $HOME/.terminfo, the entries of TERMINFO_DIRS, then the
// system directories. Nothing when there is none.
std::optional<std::filesystem::path> find_compiled_description(const std::string& name);

}  // namespace golden
