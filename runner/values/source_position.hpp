// SourcePosition: where a check stands in the source, taken at the call site.
#pragma once

#include <cstdint>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace golden {

// Used like std::source_location::current() as a default argument; falls back
// to the compiler's builtins where the standard library lacks
// std::source_location. File names are relative to the project directory
// (the build maps the prefix away).
struct SourcePosition {
    const char* file = "";
    std::uint32_t line = 0;
    std::uint32_t column = 0;

#if defined(__cpp_lib_source_location)
    static constexpr SourcePosition current(std::source_location at = std::source_location::current()) {
        return SourcePosition{at.file_name(), at.line(), at.column()};
    }
#else
    static constexpr SourcePosition current(const char* file = __builtin_FILE(),
                                            std::uint32_t line = __builtin_LINE(),
                                            std::uint32_t column = __builtin_COLUMN()) {
        return SourcePosition{file, line, column};
    }
#endif
};

}  // namespace golden
