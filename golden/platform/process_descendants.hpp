// The processes a tool starts that leave its process group: a new session
// (setsid), a group of their own (job control). Ending the group does not
// end them, and once their parent is gone the system hands them to another
// process. On Linux the suite adopts them instead (a child subreaper), so that
// they can be found, ended with the tool, and reaped when they exit. Windows
// needs none of this: a job object holds every process a tool starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace golden::platform {

// Makes this process the adopter of the orphaned descendants of its tools.
// Once per process; nothing where the system has no such thing.
void adopt_orphaned_descendants() noexcept;

// The variable that carries a tool's owner mark. The launcher sets it last in
// the tool's environment and drops any other entry of that name, inherited or
// given by the command, so that no setting of a case can forge or replace it.
inline constexpr std::string_view kOwnerMarkName = "GOLDEN_RUN_MARK";

// A new owner mark for a tool about to start: "GOLDEN_RUN_MARK=<token>-<n>",
// where the token is 128 random bits drawn once per run and n counts the
// tools of the run, so that no process but a tool's own carries it (HOME and
// the like are the case's to set, and another program may share them).
// Empty where nothing looks for marks (Windows, whose job objects hold every
// process of a tool), or when the system gave no random bits: then a tool's
// processes are known by group and parent alone. Safe to call from many
// threads at once.
[[nodiscard]] std::string new_owner_mark();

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
