// Threads as the operating system sees them: ids, system names, and threads
// started with a chosen stack size (which the standard thread class cannot).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/values/io_error.hpp"

namespace golden::platform {

// The operating system's numeric id of the current thread.
std::uint64_t current_thread_os_id() noexcept;

// Whether the current thread is the process's main thread.
bool is_main_thread() noexcept;

// Best effort, for debuggers: gives the current thread a system name, cut to
// what the system keeps.
void set_system_thread_name(const std::string& name) noexcept;

// A started thread, joined with join_thread.
struct NativeThread {
    std::uintptr_t handle = 0;
};

// The smallest stack size the system accepts for a new thread.
std::size_t minimum_stack_size() noexcept;

// Starts `entry(argument)` on a new thread with at least `stack_size` bytes
// of stack. An error of kind WouldBlock means the system has no thread for
// now; the caller may then run the work itself.
[[nodiscard]] IoResult<NativeThread> start_thread(std::size_t stack_size, void (*entry)(void*), void* argument);

// Waits until the thread has ended.
void join_thread(NativeThread thread) noexcept;

}  // namespace golden::platform
