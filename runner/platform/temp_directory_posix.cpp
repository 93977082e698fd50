// Unique temporary directories through mkdtemp, which draws the name and
// creates the directory in one step.
#include "runner/platform/temp_directory.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace golden::platform {

std::filesystem::path system_temp_directory() {
    // The variables the standard library consults, in its order; an empty
    // value counts as unset, as mktemp treats it.
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const char* value = ::secure_getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
}

IoResult<std::filesystem::path> create_unique_temp_directory() {
    std::filesystem::path base = system_temp_directory();
    std::error_code code;
    base = std::filesystem::absolute(base, code);
    if (code) return Err{IoError::from_errno(code.value())};
    std::string pattern = (base / ".tmpXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        IoError error = IoError::from_errno(errno);
        error.message = "cannot create a sandbox directory in " + base.string() + ": " + error.message;
        return Err{std::move(error)};
    }
    return std::filesystem::path(pattern);
}

}  // namespace golden::platform
