// Fuzzes the terminal description reader: the input is installed as a
// compiled terminal description in a private database, read through the
// terminal library, and each of its string capabilities expanded.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "runner/report/terminal/terminfo_library.hpp"

namespace {

// A database of one entry, "fuzzterm", under a fresh temporary directory.
const std::filesystem::path& database() {
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "term_fuzz_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) abort();
        std::filesystem::create_directories(std::filesystem::path(pattern) / "f");
        setenv("TERMINFO", pattern.c_str(), 1);
        unsetenv("TERMINFO_DIRS");
        return std::filesystem::path(pattern);
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path entry = database() / "f" / "fuzzterm";
    {
        std::ofstream out(entry, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (auto description = golden::read_term_description("fuzzterm")) {
        for (const auto& [name, value] : description->strings) {
            (void)golden::expand_capability(name, value, {1, 2});
        }
    }
    return 0;
}
