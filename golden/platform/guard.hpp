// The guard: a small process the toolkit starts with its first tool or
// sandbox (a run that has neither starts none), which outlives the runner
// only to clean up after it. The runner tells it which
// tool process groups and which sandbox directories exist while they exist;
// when the runner ends without taking them away itself (SIGKILL, a crash the
// handlers could not finish), the guard notices its connection closing, ends
// the groups still registered and removes the directories still registered,
// then exits. After an ordinary end nothing is registered and it just exits.
//
// Where the system ends a runner's tools with it (job objects on Windows),
// only the directories are left for the guard; where there is no guard, the
// registration calls do nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace golden::platform {

// Starts the guard once per process; later calls do nothing. Safe to call
// from many threads at once, while other threads run. Best effort: a guard
// that cannot be started leaves the run as it was without one.
void start_guard() noexcept;

// Registers and unregisters a tool's process group (its leader's id).
// Async-signal-safe, like the tracking of groups that calls them.
void guard_process_group(std::intptr_t group) noexcept;
void release_process_group(std::intptr_t group) noexcept;

// Registers and unregisters a directory the guard removes with everything
// in it, should the runner end while it is registered; after the directories
// it removes each one's lock file (the directory's path followed by
// ".sandbox-lock"), only once that directory is gone, so that one message
// covers a sandbox and its lock. Paths too long for one message are not
// registered.
void guard_directory(std::string_view path) noexcept;
void release_directory(std::string_view path) noexcept;

// Registers and unregisters a tool's owner mark (new_owner_mark), from
// before the tool is started until it has been waited for: should the runner
// end while it is registered, the guard ends every process whose environment
// holds it as a whole entry, after the registered groups, a tool that was
// being started included. Each registration is released once; an empty mark
// is not registered. Without a registered mark the guard looks at no other
// process.
void guard_mark(std::string_view mark) noexcept;
void release_mark(std::string_view mark) noexcept;

}  // namespace golden::platform
