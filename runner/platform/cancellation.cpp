// The registered cancellation actions: a fixed table of atomic function
// pointers, which a signal handler can walk.
#include "runner/platform/cancellation.hpp"

#include <array>
#include <atomic>
#include <cstddef>

namespace golden::platform {

namespace {

// Room for the few parts of a program that own something to end.
constexpr std::size_t kActionSlots = 8;

std::array<std::atomic<CancellationAction>, kActionSlots> actions{};
static_assert(std::atomic<CancellationAction>::is_always_lock_free);

}  // namespace

bool add_cancellation_action(CancellationAction action) noexcept {
    if (action == nullptr) return false;
    for (std::atomic<CancellationAction>& slot : actions) {
        CancellationAction empty = nullptr;
        if (slot.compare_exchange_strong(empty, action) || empty == action) return true;
    }
    return false;
}

// Called by cancel_run, after the flag is set: an action added before a
// resource was tracked either runs here or its tracker sees the flag.
void run_cancellation_actions() noexcept {
    for (std::atomic<CancellationAction>& slot : actions) {
        if (CancellationAction action = slot.load()) action();
    }
}

}  // namespace golden::platform
