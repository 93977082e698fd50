// Replaces the global operator new of the test binary (only) with one that
// fails on request. The thread-local counter is a plain integer: reading it
// needs no initialisation and allocates nothing.
#include "selftest/support/allocation_failures.hpp"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(_WIN32)
#define GOLDEN_FAILING_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define GOLDEN_FAILING_NEW 0
#else
#define GOLDEN_FAILING_NEW 1
#endif
#else
#define GOLDEN_FAILING_NEW 1
#endif

namespace golden::selftest {

namespace {
constinit thread_local unsigned failures_left = 0;
}

bool allocation_failures_available() noexcept { return GOLDEN_FAILING_NEW != 0; }

void fail_next_allocations_on_this_thread(unsigned count) noexcept { failures_left = count; }

#if GOLDEN_FAILING_NEW
namespace {
bool this_allocation_fails() noexcept {
    if (failures_left == 0) return false;
    --failures_left;
    return true;
}
}  // namespace
#endif

}  // namespace golden::selftest

#if GOLDEN_FAILING_NEW
// The array and nothrow forms of the standard library call these.
void* operator new(std::size_t size) {
    if (golden::selftest::this_allocation_fails()) throw std::bad_alloc();
    if (size == 0) size = 1;
    for (;;) {
        if (void* memory = std::malloc(size)) return memory;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#endif
