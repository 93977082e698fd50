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

// A sandbox directory and the lock that marks it as in use (kNoFile where
// there is none).
struct TempDirectory {
    std::filesystem::path path;
    NativeFile lock = kNoFile;
};

// Creates a directory named ".tmp" followed by six random characters in
// `base`, readable by the current user only, and answers its absolute path.
// Where the system has them, its lock file (the directory's name followed by
// ".sandbox-lock", beside it) is made and locked first, and the directory
// only then: a run that dies at any moment leaves
// no directory without its lock file. While a run uses the directory, the
// lock goes with the process however it ends, so a later run can tell a
// directory whose owner died (together with its guard) from one in use,
// without ever looking at process ids, which the system reuses.
//
// `base` is refused, with an error naming it, when another user could
// rename or replace what is in it: on POSIX when others may write in it and
// it lacks the sticky bit, or when it belongs to neither the current user
// nor root. A failure names the directory it tried.
[[nodiscard]] IoResult<TempDirectory> create_unique_temp_directory_in(const std::filesystem::path& base);

// The same in the system's temporary directory.
[[nodiscard]] IoResult<TempDirectory> create_unique_temp_directory();

// Lets go of the lock once the directory is done with. Its lock file goes
// when the directory is gone, last; when it is not (its removal failed), the
// lock file stays, unlocked, so that a later run tries again. Nothing for
// kNoFile.
void unlock_temp_directory(const std::filesystem::path& directory, NativeFile lock, bool directory_gone) noexcept;

// Removes, once per process, what dead runs left in the system's temporary
// directory: every directory named as create_unique_temp_directory names
// them, owned by the current user, whose lock file exists, is the current
// user's and is not locked, with its lock file (the lock file alone where the
// directory is gone). A directory without a lock file (another program's),
// with a held lock (a live run's) or that is a symbolic link is left alone,
// and so is a temporary directory that create_unique_temp_directory refuses.
void remove_abandoned_temp_directories() noexcept;

// The same in `base`, every time it is called.
void remove_abandoned_temp_directories_in(const std::filesystem::path& base) noexcept;

}  // namespace golden::platform
