// Listener ids name directories under the data root, so only ids that stay a
// single, ordinary path component are accepted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace golden::vesk {

// Why `id` is refused, or nothing when it is a usable listener id. Refused:
// empty, "." and "..", anything holding '/', NUL or another control
// character, and anything starting with '-' (it would read as an option).
std::optional<std::string> id_problem(std::string_view id);

}  // namespace golden::vesk
