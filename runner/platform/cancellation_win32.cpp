// Run cancellation on Windows: a flag, and a manual-reset event that is set
// when the run is cancelled.
#include "runner/platform/cancellation.hpp"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace golden::platform {

namespace {

std::atomic<bool> cancelled{false};
std::atomic<HANDLE> cancellation_event{nullptr};
static_assert(std::atomic<HANDLE>::is_always_lock_free);

void make_cancellation_event() {
    // Manual reset: once set it stays set for every wait until
    // reset_cancellation. Not inherited by the tools the runner starts.
    cancellation_event.store(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

void ensure_cancellation_event() {
    static std::once_flag once;
    std::call_once(once, make_cancellation_event);
}

}  // namespace

void cancel_run() noexcept {
    cancelled.store(true);
    if (HANDLE event = cancellation_event.load(); event != nullptr) SetEvent(event);
    run_cancellation_actions();
}

bool run_cancelled() noexcept { return cancelled.load(); }

NativeFile cancellation_file() noexcept {
    ensure_cancellation_event();
    HANDLE event = cancellation_event.load();
    return event != nullptr ? reinterpret_cast<NativeFile>(event) : kNoFile;
}

void reset_cancellation() noexcept {
    cancelled.store(false);
    if (HANDLE event = cancellation_event.load(); event != nullptr) ResetEvent(event);
}

}  // namespace golden::platform
