// The tools a suite starts, tracked while they run, and the cancellation of a
// run: when the run stops early (--fail-fast, an output error) or is
// interrupted, every tracked tool is ended together with everything it
// started, and every wait inside a case learns of it at once.
#pragma once

#include <cstdint>

#include "runner/platform/files.hpp"

namespace golden::platform {

// What has to be ended to end one tool and all its descendants: the tool's
// process group on POSIX (its id is the tool's process id), its job object on
// Windows.
using ProcessGroupHandle = std::intptr_t;

// Ends every process of the group at once, the tool itself included, without
// waiting for them. Async-signal-safe.
void end_process_group(ProcessGroupHandle group) noexcept;

// Starts tracking a running tool's group, so that cancel_run can end it.
// Answers false when the run is already being cancelled: the caller ends the
// group itself then. Every tracked group is untracked before the tool is
// waited for, so a handle is never used after the system may reuse it.
[[nodiscard]] bool track_process_group(ProcessGroupHandle group) noexcept;
void untrack_process_group(ProcessGroupHandle group) noexcept;

// Cancels the run: run_cancelled() answers true from now on, the
// cancellation file becomes readable, and every tracked group is ended.
// Async-signal-safe, so that the interruption handler can call it.
void cancel_run() noexcept;
bool run_cancelled() noexcept;

// A file that becomes readable when the run is cancelled, for waits that must
// end then (the read end of a pipe on POSIX, an event on Windows). Made on
// first use; kNoFile when the system had no descriptor to spare.
NativeFile cancellation_file() noexcept;

// Ends the cancellation after everything cancelled has been waited for, so a
// later run in the same process starts afresh.
void reset_cancellation() noexcept;

}  // namespace golden::platform
