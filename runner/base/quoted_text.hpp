// Quoting text for messages: between double quotes, with backslash and quote
// escaped, \t \r \n \0 for those controls and \u{hex} for other non-printable
// characters.
#pragma once

#include <string>
#include <string_view>

namespace golden {

std::string quoted_text(std::string_view text);

}  // namespace golden
