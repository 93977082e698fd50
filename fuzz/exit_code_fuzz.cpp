// Fuzzes the golden .exitcode parser: any text either parses to a value that
// reads back the same, or fails with one of the four kinds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "golden/golden_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = golden::suite::parse_exit_code(text);
    if (parsed.ok()) {
        auto again = golden::suite::parse_exit_code(std::to_string(parsed.value()));
        if (!again.ok() || again.value() != parsed.value()) std::abort();
    } else {
        (void)golden::suite::describe(parsed.error());
    }
    return 0;
}
