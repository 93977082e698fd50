// Fuzzes the lossy UTF-8 decoding: the answer is always valid UTF-8, and
// valid input comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runner/base/lossy_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text = golden::lossy_text(bytes);
    if (!golden::is_valid_utf8(text)) std::abort();
    if (golden::is_valid_utf8(bytes) && text != bytes) std::abort();
    return 0;
}
