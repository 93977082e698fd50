// Whether a process, known only by its id, is still running: how files that
// carry their writer's process id in their name are told from those of a
// writer that was killed.
#pragma once

#include <cstdint>

namespace golden::platform {

// True while a process with id `pid` exists (also one of another user that
// this process may not signal); false once it has ended, and for an id that
// no process can have. An id may be reused by a later process, which then
// counts as running: the answer errs on the side of "running".
[[nodiscard]] bool process_is_running(std::uint64_t pid);

// This process's id, as the names of replace_file's temporaries carry it.
[[nodiscard]] std::uint64_t current_process_id();

}  // namespace golden::platform
