// Removing a directory tree that belongs to the caller, such as a sandbox
// home, whatever the tool under test left in it.
#pragma once

#include <filesystem>

#include "runner/values/io_error.hpp"

namespace golden::platform {

// Removes `path` with everything in it. A path that does not exist is no
// error; a symbolic link is removed, never followed. Directories the tree's
// own files made unreadable or unwritable (mode 000 or 0500 on POSIX,
// read-only attributes on Windows) are given the permissions the removal
// needs first. On POSIX the walk works relative to open directories, so a
// tree deeper than the longest path the system takes goes too; it holds the
// directories of its way down open and never climbs by name, so a directory
// moved out of the tree during the removal (by a process the tool left
// behind) never leads it outside: nothing outside the tree that was opened is
// deleted, and the removal stops with an error when a directory it emptied no
// longer stands where it was. The first error that stops the removal comes
// back; what could be removed until then is gone.
[[nodiscard]] IoStatus remove_tree(const std::filesystem::path& path);

}  // namespace golden::platform
