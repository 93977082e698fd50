// The terminfo parameter language on its own, for systems without a terminfo
// library (Windows): the numeric part of it that colour and attribute
// capabilities use, and the removal of padding.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "runner/values/io_error.hpp"

namespace golden {

// Expands the capability text `value` with up to nine numeric parameters (the
// rest are 0) and drops the padding and delays it specifies ("$<2>"), with
// the results the terminfo library gives. Supported: %% %c, %d %o %x %X with
// the flags "#", " " and (after ":") "-", a width and a precision, %p1-%p9,
// %Pa-%Pz and %ga-%gz, %'c' and %{n}, %i, the arithmetic, bit and logical
// operators, and %? %t %e %;. Anything else (string parameters, %l, static
// variables) is an InvalidData error whose message names `capability`.
IoResult<std::string> expand_parameters(std::string_view capability, std::string_view value,
                                        std::initializer_list<int> parameters);

}  // namespace golden
