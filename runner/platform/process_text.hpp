// The process's command line and environment as the system hands them over:
// bytes on POSIX, wide text on Windows, where they are converted to UTF-8
// (the narrow argv and environ there are in the ANSI code page).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace golden::platform {

// The arguments the process was started with, the program's name first:
// argv on POSIX; on Windows the wide command line split into arguments.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Every variable of the environment as "NAME=value".
std::vector<std::string> environment_entries();

// The value of the variable `name`, or nothing when it is not set.
std::optional<std::string> environment_value(const char* name);

// Whether the system takes variable names without regard to case: Windows
// does (`Path` is `PATH`), POSIX systems do not (they are two variables).
bool environment_names_ignore_case();

}  // namespace golden::platform
