// Backtraces through the C library's backtrace and backtrace_symbols.
#include "runner/platform/backtrace.hpp"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace golden::platform {

// Captures up to max_frames return addresses, which must not be negative, and copies the system's
// text for each into strings of its own.
std::vector<std::string> current_backtrace(int max_frames) {
    std::vector<void*> frames(static_cast<std::size_t>(max_frames));
    int count = ::backtrace(frames.data(), max_frames);
    // One allocation holds the pointers and their texts, so a single free releases both.
    std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames.data(), count), std::free);
    std::vector<std::string> entries;
    if (!symbols) return entries;
    for (int i = 0; i < count; ++i) entries.emplace_back(symbols.get()[i]);
    return entries;
}

}  // namespace golden::platform
