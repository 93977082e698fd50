// Reading terminal descriptions and expanding their capabilities: the file
// is found and taken apart by the runner; the system's terminfo library, where
// there is one, lends the capability names and the expansion.
#include "runner/report/terminal/terminfo_library.hpp"

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "runner/platform/terminfo.hpp"
#include "runner/report/terminal/compiled_description.hpp"
#include "runner/report/terminal/parameter_expansion.hpp"

namespace golden {

namespace {

std::vector<std::string> split_names(std::string_view text) {
    std::vector<std::string> result;
    while (true) {
        auto bar = text.find('|');
        result.emplace_back(text.substr(0, bar));
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    return result;
}

// A description's standard capabilities under the names the library's
// tables give them. Cancelled booleans and numbers count as absent, as they
// do once the library has set a description up.
TermDescription described(const CompiledCapabilities& capabilities) {
    const auto boolean_names = platform::terminfo_boolean_names();
    const auto number_names = platform::terminfo_number_names();
    const auto string_names = platform::terminfo_string_names();
    TermDescription description;
    description.names = split_names(capabilities.names);
    for (std::size_t i = 0; i < capabilities.booleans.size() && i < boolean_names.size(); ++i) {
        if (capabilities.booleans[i]) description.booleans[boolean_names[i]] = true;
    }
    for (std::size_t i = 0; i < capabilities.numbers.size() && i < number_names.size(); ++i) {
        if (capabilities.numbers[i] >= 0) description.numbers[number_names[i]] = capabilities.numbers[i];
    }
    for (std::size_t i = 0; i < capabilities.strings.size() && i < string_names.size(); ++i) {
        if (capabilities.strings[i]) description.strings[string_names[i]] = *capabilities.strings[i];
    }
    return description;
}

// A description marked generic that cannot address the cursor and clear the
// screen names no real terminal; the library refuses it, and so do we. Marked
// generic but able to (a mistake some old entries make), or hard-copy, it
// stays a readable description.
bool is_truly_generic(const TermDescription& description) {
    if (!description.booleans.count("gn")) return false;
    const bool addresses_cursor = description.strings.count("cup") != 0 ||
                                  (description.strings.count("cud1") != 0 && description.strings.count("home") != 0);
    return !(addresses_cursor && description.strings.count("clear") != 0);
}

// Whether the text applies a string operator (%s or %l). The expansion reads
// such a parameter as a pointer, which the numeric parameters we pass are not,
// so these capabilities are refused before they reach the library.
bool uses_text_parameter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t j = i + 1;
        bool colon = false;
        while (j < text.size()) {
            char c = text[j];
            bool flag = c == '.' || c == '#' || c == ' ' ||
                        std::isdigit(static_cast<unsigned char>(c)) ||
                        (colon && (c == '-' || c == '+'));
            if (c == ':') {
                colon = true;
            } else if (!flag) {
                break;
            }
            ++j;
        }
        if (j < text.size() && (text[j] == 's' || text[j] == 'l')) return true;
        i = j;  // the operator character is never the start of another one
    }
    return false;
}

IoError expansion_error(std::string_view capability, std::string_view reason) {
    return IoError::custom(IoErrorKind::InvalidData,
                           "cannot expand terminal capability " + std::string(capability) + ": " +
                               std::string(reason));
}

}  // namespace

std::optional<TermDescription> read_term_description(const std::string& name) {
    // Without a terminal database (Windows) no description is ever found, so
    // an MSYS console gets the built-in description and any other console the
    // console calls.
    if (!platform::has_terminfo_library()) return std::nullopt;
    // The file is read and taken apart here; the library only lends the
    // names of the capabilities, so no damaged file reaches its reader.
    auto file = find_compiled_description(name);
    if (!file) return std::nullopt;
    auto bytes = platform::read_small_regular_file(*file, kLargestCompiledDescription);
    if (!bytes) return std::nullopt;
    auto capabilities = parse_compiled_description(*bytes);
    if (!capabilities) return std::nullopt;
    TermDescription description = described(*capabilities);
    if (is_truly_generic(description)) return std::nullopt;
    return description;
}

IoResult<std::string> expand_capability(std::string_view capability, std::string_view value,
                                        std::initializer_list<int> parameters) {
    // Without a terminfo library the runner expands the text itself.
    if (!platform::has_terminfo_library()) return expand_parameters(capability, value, parameters);
    if (parameters.size() > 9) return Err(expansion_error(capability, "more than nine parameters"));
    if (value.find('\0') != std::string_view::npos) {
        return Err(expansion_error(capability, "the text holds a NUL byte"));
    }
    if (uses_text_parameter(value)) {
        return Err(expansion_error(capability, "the text takes a string parameter"));
    }
    std::array<int, 9> p{};
    std::size_t n = 0;
    for (int parameter : parameters) p[n++] = parameter;
    const std::string text(value);

    auto expanded = platform::terminfo_expand(text, p);
    if (!expanded) return Err(expansion_error(capability, "the library refused the text"));
    return std::move(*expanded);
}

}  // namespace golden
