// Snapshots and single reads of the process environment.
#include "runner/base/environment.hpp"

#include <algorithm>

#include "runner/base/lossy_text.hpp"
#include "runner/platform/process_text.hpp"

namespace golden {

namespace {

unsigned char ascii_upper(char c) {
    // Going through unsigned char keeps bytes above 0x7f sorted after ASCII, as string_view's own
    // comparison does, even where char is signed.
    auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

}  // namespace

bool EnvironmentNameOrder::operator()(std::string_view a, std::string_view b) const {
    // Asked once and kept: a map's order must not change while it holds entries, or lookups would
    // miss them.
    static const bool ignore_case = platform::environment_names_ignore_case();
    if (!ignore_case) return a < b;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return ascii_upper(x) < ascii_upper(y); });
}

Environment Environment::from_process() {
    Environment environment;
    for (const std::string& entry : platform::environment_entries()) {
        std::string_view text(entry);
        auto equals = text.find('=');
        // An entry without "=" has no name to store and is skipped. The split is at the first "=",
        // so `A=b=c` gives the name `A` and the value `b=c`.
        if (equals == std::string_view::npos) continue;
        std::string_view value = text.substr(equals + 1);
        if (!is_valid_utf8(value)) {
            environment.non_text_values_.emplace(std::string(text.substr(0, equals)), std::string(value));
            continue;
        }
        // emplace keeps the value already there, so of several entries whose names compare equal
        // the first one wins within its map.
        environment.values_.emplace(std::string(text.substr(0, equals)), std::string(value));
    }
    return environment;
}

std::optional<std::string> Environment::get(std::string_view name) const {
    auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

bool Environment::is_set(std::string_view name) const {
    return values_.contains(name) || non_text_values_.contains(name);
}

std::optional<std::string> Environment::bytes(std::string_view name) const {
    if (auto found = values_.find(name); found != values_.end()) return found->second;
    if (auto found = non_text_values_.find(name); found != non_text_values_.end()) return found->second;
    return std::nullopt;
}

// Writes to values_ alone. An entry of the same name in non_text_values_ stays, but bytes()
// searches values_ first and so returns the new value.
Environment& Environment::set(std::string name, std::string value) {
    values_[std::move(name)] = std::move(value);
    return *this;
}

std::optional<std::string> read_environment_variable(const char* name) {
    std::optional<std::string> value = platform::environment_value(name);
    if (!value || !is_valid_utf8(*value)) return std::nullopt;
    return value;
}

}  // namespace golden
