// Unbuffered writes to the tool's standard output and standard error.
#pragma once

#include <string_view>

namespace golden::vesk {

// Both retry short writes and interruptions; a failed write is dropped, as
// there is nowhere left to report it.
void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

}  // namespace golden::vesk
