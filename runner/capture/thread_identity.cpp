// Thread names live in a thread-local string: the system's own thread names
// are cut to 15 bytes, too short for case names.
#include "runner/capture/thread_identity.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

namespace golden {

namespace {
thread_local std::optional<std::string> thread_name;
}

namespace {
bool is_main_thread() { return current_thread_os_id() == static_cast<std::uint64_t>(getpid()); }
}  // namespace

void set_current_thread_name(const std::string& name) {
    thread_name = name;
    // Best effort, for debuggers: the system keeps at most 15 bytes. The main
    // thread keeps its system name, which is the process's name.
    if (!is_main_thread()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

void clear_current_thread_name() { thread_name.reset(); }

std::string current_thread_name() {
    if (thread_name) return *thread_name;
    if (is_main_thread()) return "main";
    return "<unnamed>";
}

const char* current_thread_name_text() noexcept {
    if (thread_name) return thread_name->c_str();
    return is_main_thread() ? "main" : "<unnamed>";
}

std::uint64_t current_thread_os_id() {
    return static_cast<std::uint64_t>(syscall(SYS_gettid));
}

}  // namespace golden
