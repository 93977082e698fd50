// The tools the toolkit starts, tracked while they run, so that cancelling
// the run (--fail-fast, an output error, an interruption) ends every one of
// them together with everything it started. The tracking registers itself
// with the runner's cancellation (add_cancellation_action) on first use.
#pragma once

#include <cstdint>

#include "runner/platform/cancellation.hpp"

namespace golden::platform {

// What has to be ended to end one tool and all its descendants: the tool's
// process group on POSIX (its id is the tool's process id), its job object on
// Windows.
using ProcessGroupHandle = std::intptr_t;

// Ends every process of the group at once, the tool itself included, without
// waiting for them. Async-signal-safe.
void end_process_group(ProcessGroupHandle group) noexcept;

// Starts tracking a running tool's group, so that cancel_run ends it.
// Answers false when the run is already being cancelled (or the group could
// not be tracked): the caller ends the group itself then. Every tracked group
// is untracked before the tool is waited for, so a handle is never used
// after the system may reuse it.
[[nodiscard]] bool track_process_group(ProcessGroupHandle group) noexcept;
void untrack_process_group(ProcessGroupHandle group) noexcept;

}  // namespace golden::platform
