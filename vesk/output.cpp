// Writing whole texts to standard output and standard error.
#include "output.hpp"

#include "platform.hpp"

namespace golden::vesk {

void write_stdout(std::string_view text) { write_standard_output(text); }

void write_stderr(std::string_view text) { write_standard_error(text); }

}  // namespace golden::vesk
