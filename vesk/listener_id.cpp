// Listener id validation.
#include "listener_id.hpp"

namespace golden::vesk {

// Checks an id in order, whole-string rules first and then byte by byte, and returns the first
// problem found.
std::optional<std::string> id_problem(std::string_view id) {
    if (id.empty()) return "a listener id must not be empty";
    if (id == "." || id == "..") return "a listener id must not be '.' or '..'";
    if (id.front() == '-') return "a listener id must not start with '-'";
    for (char c : id) {
        // Where char is signed, UTF-8 bytes such as 0xC3 are negative and would pass for control
        // characters without this cast.
        auto byte = static_cast<unsigned char>(c);
        if (c == '/') return "a listener id must not contain '/'";
        if (byte < 0x20 || byte == 0x7F) return "a listener id must not contain control characters";
    }
    return std::nullopt;
}

}  // namespace golden::vesk
