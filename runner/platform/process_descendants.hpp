// The processes a tool starts that leave its process group: a new session
// (setsid), a group of their own (job control). Ending the group does not
// end them, and once their parent is gone the system hands them to another
// process. On Linux the suite adopts them instead (a child subreaper), so that
// they can be found, ended with the tool, and reaped when they exit. Windows
// needs none of this: a job object holds every process a tool starts.
#pragma once

#include <cstdint>
#include <string_view>

namespace golden::platform {

// Makes this process the adopter of the orphaned descendants of its tools.
// Once per process; nothing where the system has no such thing.
void adopt_orphaned_descendants() noexcept;

// Ends every process that provably belongs to the tool whose process group
// `leader` leads: the group, the descendants of its processes whatever group
// or session they moved to, and the adopted orphans (and their descendants)
// whose environment holds the entry `mark` ("NAME=VALUE"; empty: none). The
// tool's processes are looked up again until no new one turns up, so that
// one forked in the meantime goes too. Never signals a process that merely
// reuses an id.
void end_descendants(std::intptr_t leader, std::string_view mark) noexcept;

// Reaps the adopted orphans that have exited, never a child its starter is
// waiting for (a running or unreaped tool, the guard, any child that stayed
// in this process's own group). Nothing unless this process adopts orphans.
void reap_adopted_orphans() noexcept;

// Held while a child is started until it is noted as one its starter waits
// for: the reaper of orphans never sees a child before it is known.
class OwnChildStart {
public:
    OwnChildStart() noexcept;
    ~OwnChildStart();
    OwnChildStart(const OwnChildStart&) = delete;
    OwnChildStart& operator=(const OwnChildStart&) = delete;

    void started(std::intptr_t child) noexcept;
};

// The child was reaped by its starter: from now on its id may be an orphan's.
void own_child_reaped(std::intptr_t child) noexcept;

}  // namespace golden::platform
