// output_file: a file the run writes for someone else to read, such as a
// report file, at a path a user named. The path may name anything: a regular
// file, a link, a device, a fifo, the run's own executable. Only a regular
// file or a free name is ever replaced (a temporary file renamed over it, so
// that a reader sees the old content or the new, never a part); a character
// device or a fifo is written as it is; anything else is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/platform/files.hpp"
#include "runner/values/io_error.hpp"

namespace golden::platform {

// Which file a path names, whatever links lead to it: the device and the
// file's number on it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum class OutputKind {
    Replaced,  // a regular file, or a name that nothing has yet
    InPlace,   // a character device (a terminal, the null device) or a fifo
};

struct OutputTarget {
    // Symbolic links followed: the file itself, or the free name in the
    // directory where the links lead, so that a replacement keeps the link.
    std::filesystem::path path;
    OutputKind kind = OutputKind::Replaced;
    std::optional<FileIdentity> identity;  // when the file exists
};

// What `path` names once its symbolic links are followed. An error for a
// directory, a socket, a block device, a link loop or a missing directory,
// with a message that says which.
[[nodiscard]] IoResult<OutputTarget> resolve_output_target(const std::filesystem::path& path);

// A file of the run's own that an output file must never replace, and what
// it is ("the running executable", "the file standard output writes to").
struct OwnFile {
    FileIdentity identity;
    std::string what;
};

// The running executable, and the regular files that standard output and
// standard error write to; those the system cannot tell are left out.
std::vector<OwnFile> files_the_run_keeps();

// An output file being written: a new temporary file beside a replaced
// target, renamed over it by commit(), or the device or fifo itself, opened
// without creating or truncating anything. An uncommitted temporary is removed
// when the OutputFile ends.
class OutputFile {
public:
    // A fifo that no process has open for reading is an error at once, not a
    // wait for a reader that may never come.
    [[nodiscard]] static IoResult<OutputFile> open(const OutputTarget& target);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Appends `bytes`; nothing reaches a replaced target before commit().
    [[nodiscard]] IoStatus append(std::string_view bytes);
    // A replaced target: flushed to the disk, given the permission bits of
    // the file it replaces, and renamed over it, provided the name still
    // holds a regular file or nothing. In place: closed. Either way the file
    // is closed afterwards.
    [[nodiscard]] IoStatus commit();

private:
    explicit OutputFile(OutputTarget target) : target_(std::move(target)) {}
    void discard() noexcept;

    OutputTarget target_;
    NativeFile file_ = kNoFile;
    std::filesystem::path temporary_;  // empty in place
};

// The writer's process id when `file_name` is the name of a temporary of the
// output file named `target_name`: ".<target_name>.tmp-<pid>-<n>"; nothing for
// any other name, a temporary of another file among them.
std::optional<std::uint64_t> output_temporary_writer(std::string_view file_name, std::string_view target_name);

// Removes the temporaries that OutputFile left beside `file` when its writer
// was killed: ".<name>.tmp-<pid>-<n>" for this file's name exactly, regular
// files of this user whose writing process has ended. Everything else stays.
// Answers the files removed.
[[nodiscard]] IoResult<std::vector<std::filesystem::path>> remove_abandoned_temporaries_of(
    const std::filesystem::path& file);

}  // namespace golden::platform
