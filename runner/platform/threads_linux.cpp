// Threads on Linux: pthreads, with the kernel's thread id for reports
// (gettid) and the two-argument pthread_setname_np, both Linux's own.
#include "runner/platform/threads.hpp"

#include "runner/platform/signals.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace golden::platform {

namespace {

struct StartRecord {
    void (*entry)(void*);
    void* argument;
};

void* run_start_record(void* raw) {
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(raw));
    // Interruptions are handled on the main thread; here they would make
    // system calls fail with EINTR where nothing expects it.
    block_interruption_signals();
    record->entry(record->argument);
    return nullptr;
}

}  // namespace

std::uint64_t current_thread_os_id() noexcept { return static_cast<std::uint64_t>(syscall(SYS_gettid)); }

// Taken while static objects are initialised, which happens on the main
// thread before main runs; comparing handles then needs no system call, where
// asking for the thread's id would take one on every case.
const pthread_t main_thread_handle = pthread_self();

bool is_main_thread() noexcept { return pthread_equal(pthread_self(), main_thread_handle) != 0; }

void set_system_thread_name(const std::string& name) noexcept {
    // The system keeps at most 15 bytes. The main thread keeps its system
    // name, which is the process's name.
    if (is_main_thread()) return;
    char truncated[16] = {};
    name.copy(truncated, sizeof truncated - 1);
    pthread_setname_np(pthread_self(), truncated);
}

std::size_t minimum_stack_size() noexcept { return PTHREAD_STACK_MIN; }

IoResult<NativeThread> start_thread(std::size_t stack_size, void (*entry)(void*), void* argument) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stack_size, PTHREAD_STACK_MIN));
    auto record = std::make_unique<StartRecord>(StartRecord{entry, argument});
    pthread_t handle{};
    int error = pthread_create(&handle, &attributes, run_start_record, record.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) return Err{IoError::from_errno(error)};
    record.release();  // the thread owns it now
    return NativeThread{static_cast<std::uintptr_t>(handle)};
}

void join_thread(NativeThread thread) noexcept { pthread_join(static_cast<pthread_t>(thread.handle), nullptr); }

}  // namespace golden::platform
