// Thread names live in a thread-local string: the system's own thread names
// are cut to 15 bytes, too short for case names. Readers see it through a
// plain thread-local pointer: a thread-local with a destructor registers that
// destructor (and allocates) on its first use, which a signal handler that
// reads the name must never cause.
#include "runner/capture/thread_identity.hpp"

#include <memory>

#include "runner/platform/threads.hpp"

namespace golden {

namespace {
thread_local std::unique_ptr<std::string> owned_thread_name;  // touched only by naming
thread_local const std::string* thread_name = nullptr;        // read anywhere
}

void set_current_thread_name(const std::string& name) {
    owned_thread_name = std::make_unique<std::string>(name);
    thread_name = owned_thread_name.get();
    platform::set_system_thread_name(name);
}

void clear_current_thread_name() {
    thread_name = nullptr;
    owned_thread_name.reset();
}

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
