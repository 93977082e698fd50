// Files and standard streams as the operating system holds them, and the one
// write loop that every unbuffered writer of the runner shares: the console
// report, capture dumps from signal handlers, log files and the sandbox files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runner/values/io_error.hpp"

namespace golden::platform {

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

NativeFile standard_output() noexcept;
NativeFile standard_error() noexcept;

// Writes all of `bytes`, retrying short writes and interruptions and waiting
// until a non-blocking file takes more, without allocating, so signal
// handlers can use it too. Answers 0, the system's
// error code of a failed write, or kWroteNothing when the file took no bytes.
inline constexpr int kWroteNothing = -1;
int write_fully(NativeFile file, std::string_view bytes) noexcept;

// The same, with the failure as an error value.
[[nodiscard]] IoStatus write_all_to(NativeFile file, std::string_view bytes);

// Occupies each closed standard stream (input, output, error) with a
// placeholder that refuses reading and writing, so that no file opened later
// takes its place: the report then meets a write error, as it would on the
// closed stream, instead of landing in a log file or a child's pipe.
void reserve_closed_standard_streams() noexcept;

// Puts the C runtime's standard input, output and error in binary mode where
// it has a text mode (Windows), so that "\n" written by a case through stdio
// stays a single line feed, as the runner's own writes are.
void use_binary_standard_streams() noexcept;

// Files opened here never land on a standard stream's number, even when one
// is closed. Creates the file for writing, or empties an existing one.
[[nodiscard]] IoResult<NativeFile> create_file_for_writing(const std::filesystem::path& path);

// Closes a file opened here; a file that is already kNoFile is left alone.
void close_file(NativeFile file) noexcept;

// The whole content of a file, as bytes.
[[nodiscard]] IoResult<std::string> read_whole_file(const std::filesystem::path& path);

// Creates the file, or updates the time of an existing one without changing
// its content, as touch(1) does.
[[nodiscard]] IoStatus touch_file(const std::filesystem::path& path);

// Whether the file is an interactive terminal.
bool is_terminal(NativeFile file) noexcept;

}  // namespace golden::platform
