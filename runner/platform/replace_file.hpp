// replace_file: writing a whole file so that a reader, and a run that is cut
// short, only ever see its old content or its new content, never a part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "runner/values/io_error.hpp"

namespace golden::platform {

// Writes `bytes` into a new temporary file beside `file`, named
// ".<name>.tmp-<pid>-<n>" after the file and the writing process, flushes it to the
// disk and renames it over `file`. The directory must exist. A new file gets
// the usual permissions (0666 less the umask); a replaced one keeps its own.
// On an error the temporary file is removed and `file` is left as it was.
[[nodiscard]] IoStatus replace_file(const std::filesystem::path& file, std::string_view bytes);

// The writer's process id when `file_name` is the name of one of replace_file's
// temporaries, ".<name>.tmp-<pid>-<n>" (both numbers decimal); nothing for any
// other name.
std::optional<std::uint64_t> temporary_writer_of(std::string_view file_name);

// Removes from `directory` the temporaries of replace_file whose writing
// process has ended, such as one killed while it wrote. The temporaries of a
// running writer and every other file stay. Answers the files removed; a file
// that cannot be removed stays and is skipped. Listing the directory can fail.
[[nodiscard]] IoResult<std::vector<std::filesystem::path>> remove_abandoned_temporaries(
    const std::filesystem::path& directory);

// The sweep behind remove_abandoned_temporaries and the output files' own:
// removes each entry of `directory` whose name `writer_of` reads as a
// temporary of a process that has ended, when it is a regular file (never a
// link) of the current user. A writer still running keeps its temporaries.
[[nodiscard]] IoResult<std::vector<std::filesystem::path>> remove_temporaries_of_ended_writers(
    const std::filesystem::path& directory, std::optional<std::uint64_t> (*writer_of)(std::string_view file_name,
                                                                                     std::string_view context),
    std::string_view context);

// Removes `file` when it is a regular file of the current user; a link, a
// directory or another user's file stays. Answers whether it was removed.
bool remove_own_regular_file(const std::filesystem::path& file) noexcept;

// Makes a rename in `directory` durable where the system asks for it (an
// fsync of the directory on POSIX). A failure loses nothing already visible.
void sync_directory(const std::filesystem::path& directory) noexcept;

}  // namespace golden::platform
