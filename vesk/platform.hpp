// What the tool asks of the operating system: its arguments and environment
// as UTF-8, its standard streams, and whole-file replacement. Implemented in
// platform_posix.cpp and platform_win32.cpp; the build takes the one of the
// target platform.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace golden::vesk {

// What went wrong, ready to show after "error: "; nothing on success.
using ErrorText = std::optional<std::string>;

// The arguments after the program name, as UTF-8. On Windows they are read
// from the wide command line, so any character survives.
std::vector<std::string> program_arguments(int argc, char** argv);

// Standard output and error pass bytes through unchanged: on Windows a "\n"
// stays a single line feed.
void use_binary_standard_streams();

// Both retry short writes and interruptions; a failed write is dropped, as
// there is nowhere left to report it.
void write_standard_output(std::string_view text);
void write_standard_error(std::string_view text);

// All of standard input, or the reason it could not be read.
struct InputRead {
    std::optional<std::string> text;
    std::string error;
};
InputRead read_standard_input();

// The variable's value as UTF-8; nothing when it is unset.
std::optional<std::string> environment_variable(const char* name);

// The process id, which keeps names of files made at the same time apart.
unsigned long process_id();

// Writes `contents` to a new temporary file beside `file`, flushes it to the
// disk and renames it over `file`, so the file is either absent, old, or
// complete. On an error the temporary file is removed.
ErrorText replace_file(const std::filesystem::path& file, std::string_view contents);

// Paths to and from UTF-8, whatever the narrow encoding of the system is.
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace golden::vesk
