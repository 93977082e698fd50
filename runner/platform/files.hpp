// Files and standard streams as the operating system holds them, and the one
// write loop that every unbuffered writer of the runner shares: the console
// report, capture dumps from signal handlers, log files and the sandbox files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runner/base/io_error.hpp"

namespace golden::platform {

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

NativeFile standard_output() noexcept;
NativeFile standard_error() noexcept;

// Writes all of `bytes`, retrying short writes and interruptions, without
// allocating, so signal handlers can use it too. Answers 0, the system's
// error code of a failed write, or kWroteNothing when the file took no bytes.
inline constexpr int kWroteNothing = -1;
int write_fully(NativeFile file, std::string_view bytes) noexcept;

// The same, with the failure as an error value.
[[nodiscard]] IoStatus write_all_to(NativeFile file, std::string_view bytes);

// Creates the file for writing, or empties an existing one.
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
