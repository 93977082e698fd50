// The name of the running executable, for reports that name the suite after it.
#pragma once

#include <string>

namespace golden::platform {

// The running executable's file name as UTF-8, without its directory and
// on Windows without its ".exe" ("golden_vesk"); empty when the system
// cannot tell.
std::string executable_name();

}  // namespace golden::platform
