// Thread names live in a thread-local string: the system's own thread names
// are cut to 15 bytes, too short for case names.
#include "runner/capture/thread_identity.hpp"

#include <optional>

#include "runner/platform/threads.hpp"

namespace golden {

namespace {
thread_local std::optional<std::string> thread_name;
}

void set_current_thread_name(const std::string& name) {
    thread_name = name;
    platform::set_system_thread_name(name);
}

void clear_current_thread_name() { thread_name.reset(); }

std::string current_thread_name() {
    if (thread_name) return *thread_name;
    if (platform::is_main_thread()) return "main";
    return "<unnamed>";
}

const char* current_thread_name_text() noexcept {
    if (thread_name) return thread_name->c_str();
    return platform::is_main_thread() ? "main" : "<unnamed>";
}

std::uint64_t current_thread_os_id() { return platform::current_thread_os_id(); }

}  // namespace golden
