// Readable C++ names from the compiler's mangled ones, for reports.
#pragma once

#include <string>

namespace golden {

// The demangled form of `mangled`, or `mangled` itself when it is not a
// mangled name.
std::string demangle(const char* mangled);

}  // namespace golden
