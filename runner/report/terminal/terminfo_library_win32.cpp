// Windows has no terminal database and no terminfo library. No description
// is ever found here, so an MSYS console (MSYSCON=mintty.exe) gets the
// built-in description and any other console the Win32 console calls; the
// built-in description's capabilities are expanded by this program itself.
#include "runner/report/terminal/terminfo_library.hpp"

#include "runner/report/terminal/parameter_expansion.hpp"

namespace golden {

std::optional<TermDescription> read_term_description(const std::string&) { return std::nullopt; }

IoResult<std::string> expand_capability(std::string_view capability, std::string_view value,
                                        std::initializer_list<int> parameters) {
    return expand_parameters(capability, value, parameters);
}

}  // namespace golden
