// The name of the machine the runner runs on, for reports that record it.
#pragma once

#include <string>

namespace golden::platform {

// The host's name as UTF-8, or "localhost" when the system cannot tell.
std::string host_name();

}  // namespace golden::platform
