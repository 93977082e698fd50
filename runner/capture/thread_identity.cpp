// Thread names live in a string of their own, held through a plain
// thread-local pointer: the system's own thread names are cut to 15 bytes,
// too short for case names. No thread-local here has a destructor: one
// registers its destructor (and allocates) on first use, which a signal
// handler that reads the name must never cause, and with emulated
// thread-local storage (the Windows build) the storage can be freed before
// such a destructor runs at thread exit, which then corrupts the heap. A
// named thread clears its name before it ends. The name is either the
// thread's own copy or a string it borrows (owned_name is then null).
#include "runner/capture/thread_identity.hpp"

#include <utility>

#include "runner/platform/threads.hpp"

namespace golden {

namespace {
thread_local const std::string* thread_name = nullptr;
thread_local std::string* owned_name = nullptr;
}

void set_current_thread_name(const std::string& name) {
    auto* named = new std::string(name);
    delete std::exchange(owned_name, named);
    thread_name = named;
    platform::set_system_thread_name(name);
}

void name_current_thread_after(const std::string& lasting) noexcept {
    delete std::exchange(owned_name, nullptr);
    thread_name = &lasting;
    platform::set_system_thread_name(lasting);
}

void clear_current_thread_name() noexcept {
    delete std::exchange(owned_name, nullptr);
    thread_name = nullptr;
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
