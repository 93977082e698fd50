// A new, uniquely named directory in the system's temporary directory: the
// facility behind each sandbox home.
#pragma once

#include <filesystem>

#include "runner/platform/files.hpp"
#include "runner/values/io_error.hpp"

namespace golden::platform {

// The system's temporary directory: the first of TMPDIR, TMP, TEMP and
// TEMPDIR that is set and not empty, else /tmp.
std::filesystem::path system_temp_directory();

// Creates a directory named ".tmp" followed by six random characters in the
// system's temporary directory, readable by the current user only, and
// answers its absolute path. A failure names the directory it tried.
[[nodiscard]] IoResult<std::filesystem::path> create_unique_temp_directory();

}  // namespace golden::platform

namespace golden::platform {

// While a run uses a temporary directory, a lock file beside it (the
// directory's name followed by ".sandbox-lock", in the same directory) is
// locked by the run. The lock goes with the process however it ends, so a
// later run can tell a directory whose owner died (together with its guard)
// from one in use, without ever looking at process ids, which the system
// reuses. The directory itself, its name and its contents stay as they were.

// Makes and locks the lock file of `directory` and registers it with the
// guard. kNoFile when the system cannot (no such lock where the temporary
// directory's file system lacks anonymous files): the directory is then
// only not recognised after a crash.
[[nodiscard]] NativeFile lock_temp_directory(const std::filesystem::path& directory) noexcept;

// Lets go of the lock once the directory is done with. Its lock file goes
// when the directory is gone; when it is not (its removal failed), the lock
// file stays, unlocked, so that a later run tries again. Nothing for kNoFile.
void unlock_temp_directory(const std::filesystem::path& directory, NativeFile lock, bool directory_gone) noexcept;

// Removes, once per process, what dead runs left in the system's temporary
// directory: every directory named as create_unique_temp_directory names
// them whose lock file exists and is not locked, with its lock file. A
// directory without a lock file (another program's) or with a held lock (a
// live run's) is left alone.
void remove_abandoned_temp_directories() noexcept;

}  // namespace golden::platform
