// The cancellation of a run: when the run stops early (--fail-fast, an
// output error) or is interrupted, every wait inside a case learns of it at
// once, and the actions registered for it run (the toolkit registers one
// that ends every tool it has running, with everything the tool started).
#pragma once

#include "runner/platform/files.hpp"

namespace golden::platform {

// Work that cancelling the run must do beyond setting the flag. Called from
// the interruption and fatal-signal handlers too, so it may do only
// async-signal-safe work.
using CancellationAction = void (*)() noexcept;

// Registers `action` for every later cancel_run, for the rest of the
// process. Safe to call from many threads at once; answers false when the
// few places for actions are taken. An action registered before a resource
// is tracked sees it when the run is cancelled after that.
[[nodiscard]] bool add_cancellation_action(CancellationAction action) noexcept;

// Cancels the run: run_cancelled() answers true from now on, the
// cancellation file becomes readable, and every registered action runs.
// Async-signal-safe, so that the interruption handler can call it.
void cancel_run() noexcept;
bool run_cancelled() noexcept;

// Runs every registered action; cancel_run calls it after setting the flag.
void run_cancellation_actions() noexcept;

// A file that becomes readable when the run is cancelled, for waits that must
// end then (the read end of a pipe on POSIX, an event on Windows). Made on
// first use; kNoFile when the system had no descriptor to spare.
NativeFile cancellation_file() noexcept;

// Ends the cancellation after everything cancelled has been waited for, so a
// later run in the same process starts afresh.
void reset_cancellation() noexcept;

}  // namespace golden::platform
