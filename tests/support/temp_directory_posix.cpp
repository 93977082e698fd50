// Unique temporary directories through mkdtemp, which draws the name and
// creates the directory in one step.
#include "tests/support/temp_directory.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace golden::suite {

IoResult<std::filesystem::path> create_unique_temp_directory() {
    std::error_code code;
    std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code) return Err{IoError::from_errno(code.value())};
    base = std::filesystem::absolute(base, code);
    if (code) return Err{IoError::from_errno(code.value())};
    std::string pattern = (base / ".tmpXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return Err{IoError::from_errno(errno)};
    return std::filesystem::path(pattern);
}

}  // namespace golden::suite
