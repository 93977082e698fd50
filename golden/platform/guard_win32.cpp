// No guard process on Windows: every tool runs in a job object that ends
// with the last handle to it, so the system ends a runner's tools together
// with the runner, however it ends. Sandboxes of a runner that was killed
// stay behind there.
#include "golden/platform/guard.hpp"

namespace golden::platform {

void start_guard() noexcept {}
void guard_process_group(std::intptr_t) noexcept {}
void release_process_group(std::intptr_t) noexcept {}
void guard_directory(std::string_view) noexcept {}
void release_directory(std::string_view) noexcept {}
void guard_mark(std::string_view) noexcept {}
void release_mark(std::string_view) noexcept {}

}  // namespace golden::platform
