// The part of output_file that is the same on every system: owning the open
// file, and telling an output file's temporaries by name and sweeping them.
#include "runner/platform/output_file.hpp"

#include <utility>

#include "runner/platform/files.hpp"
#include "runner/platform/replace_file.hpp"
#include "runner/values/utf8_path.hpp"

namespace golden::platform {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      file_(std::exchange(other.file_, kNoFile)),
      temporary_(std::exchange(other.temporary_, {})) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        file_ = std::exchange(other.file_, kNoFile);
        temporary_ = std::exchange(other.temporary_, {});
    }
    return *this;
}

OutputFile::~OutputFile() { discard(); }

IoStatus OutputFile::append(std::string_view bytes) {
    if (file_ == kNoFile) return IoError::custom(IoErrorKind::Other, "the file is already closed");
    return write_all_to(file_, bytes);
}

std::optional<std::uint64_t> output_temporary_writer(std::string_view file_name, std::string_view target_name) {
    const std::string prefix = "." + std::string(target_name) + ".tmp-";
    if (target_name.empty() || !file_name.starts_with(prefix)) return std::nullopt;
    // The numbers follow the target's own name at once: ".a.tmp-1-2" is no
    // temporary of "a.tmp-1", whose would be ".a.tmp-1.tmp-<pid>-<n>".
    const std::string_view numbers = file_name.substr(prefix.size());
    if (numbers.find(".") != std::string_view::npos) return std::nullopt;
    return temporary_writer_of(file_name);
}

IoResult<std::vector<std::filesystem::path>> remove_abandoned_temporaries_of(const std::filesystem::path& file) {
    const std::string target_name = utf8_of(file.filename());
    return remove_temporaries_of_ended_writers(file.parent_path(), output_temporary_writer, target_name);
}

}  // namespace golden::platform
