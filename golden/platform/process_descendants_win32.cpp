// Nothing to adopt on Windows: a tool's job object holds every process the
// tool starts, whatever it does, and ending the job ends them all.
#include "golden/platform/process_descendants.hpp"

namespace golden::platform {

std::string new_owner_mark() { return {}; }
void adopt_orphaned_descendants() noexcept {}
void end_descendants(std::intptr_t, std::string_view) noexcept {}
void reap_adopted_orphans() noexcept {}
OwnChildStart::OwnChildStart() noexcept = default;
OwnChildStart::~OwnChildStart() = default;
void OwnChildStart::started(std::intptr_t) noexcept {}
void own_child_reaped(std::intptr_t) noexcept {}

}  // namespace golden::platform
