// The system's temporary directory. (The directories themselves are made
// with their lock files: temp_directory_lock_linux.cpp.)
#include "golden/platform/temp_directory.hpp"

#include <stdlib.h>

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

IoResult<TempDirectory> create_unique_temp_directory() {
    return create_unique_temp_directory_in(system_temp_directory());
}

}  // namespace golden::platform
