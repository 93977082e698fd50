// Whether standard output is a terminal on Windows: a console, or the pipe
// that the MSYS and Cygwin terminals put in its place.
#pragma once

#include <string>
#include <string_view>

#include "runner/platform/console.hpp"

namespace golden {

// UTF-16 decoded to UTF-8, each unpaired surrogate replaced by U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view units);

// Whether a pipe with this file name is an MSYS or Cygwin pseudo-terminal:
// the part after the last backslash begins with "msys-" or "cygwin-" and
// contains "-pty". A length beyond the 260 units of the buffer never is.
bool is_terminal_pipe_name(const PipeFileName& name);

// The console answer first, then the pipe-name rule.
bool console_output_is_terminal(WindowsConsole& console);

}  // namespace golden
