// The part of output_file that is the same on every system: telling an
// output file's temporaries by name.
#include "runner/platform/output_file.hpp"

#include "runner/platform/replace_file.hpp"
#include "runner/values/utf8_path.hpp"

namespace golden::platform {

std::optional<std::uint64_t> output_temporary_writer(std::string_view file_name, std::string_view target_name) {
    const std::string prefix = "." + std::string(target_name) + ".tmp-";
    if (target_name.empty() || !file_name.starts_with(prefix)) return std::nullopt;
    // The numbers follow the target's own name at once: ".a.tmp-1-2" is no
    // temporary of "a.tmp-1", whose would be ".a.tmp-1.tmp-<pid>-<n>".
    const std::string_view numbers = file_name.substr(prefix.size());
    if (numbers.find(".") != std::string_view::npos) return std::nullopt;
    return temporary_writer_of(file_name);
}

}  // namespace golden::platform
