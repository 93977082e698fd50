// Capability lookups and the built-in MSYS console description.
#include "runner/report/terminal/term_description.hpp"

namespace golden {

std::optional<int> TermDescription::number(std::string_view name) const {
    auto found = numbers.find(name);
    if (found == numbers.end()) return std::nullopt;
    return found->second;
}

const std::string* TermDescription::string(std::string_view name) const {
    auto found = strings.find(name);
    // The pointer refers into the map, so it is valid only while this description lives and the
    // entry stays in place.
    return found == strings.end() ? nullptr : &found->second;
}

TermDescription msys_console_description() {
    TermDescription description;
    description.names = {"cygwin"};
    description.numbers["colors"] = 8;
    description.strings["sgr0"] = "\x1b[0m";
    description.strings["bold"] = "\x1b[1m";
    // %p1 pushes the colour number and %d prints it after the 3: red, 1, gives "\x1b[31m". With 8
    // colours the number is a single digit, 0 to 7.
    description.strings["setaf"] = "\x1b[3%p1%dm";
    description.strings["setab"] = "\x1b[4%p1%dm";
    return description;
}

}  // namespace golden
