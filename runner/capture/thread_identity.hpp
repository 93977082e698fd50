// The name and operating-system id of the current thread, as failure reports
// show them.
#pragma once

#include <cstdint>
#include <string>

namespace golden {

// Names the current thread (the runner names each case thread after its case).
void set_current_thread_name(const std::string& name);

// The same without allocating: the thread borrows `lasting`, which must
// outlive the name (until clear_current_thread_name or the thread's end). Case
// threads name themselves this way, after their case's descriptor, so that no
// shortage of memory can stop a case before its failures can be caught.
void name_current_thread_after(const std::string& lasting) noexcept;

// Forgets the name given with either of the above (after the runner's own
// thread ran a case because no new thread was available).
void clear_current_thread_name() noexcept;

// The name given with set_current_thread_name; "main" for the process's main
// thread; "<unnamed>" for any other thread.
std::string current_thread_name();

// The same without allocating, for signal handlers.
const char* current_thread_name_text() noexcept;

// The operating system's numeric id of the current thread.
std::uint64_t current_thread_os_id();

}  // namespace golden
