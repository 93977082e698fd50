// A switch for tests that makes allocations fail on purpose: while armed, the
// calling thread's next allocations through operator new throw
// std::bad_alloc. Other threads are never affected. The sanitizers and the
// Windows build keep their own operator new, so there the switch is absent.
#pragma once

namespace golden::selftest {

// Whether this build can fail allocations on request.
bool allocation_failures_available() noexcept;

// The calling thread's next `count` allocations fail (0 disarms the switch).
void fail_next_allocations_on_this_thread(unsigned count) noexcept;

}  // namespace golden::selftest
