// Environment: the process environment as a value, so that option parsing and
// tests never read or change the live environment while case threads run.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace golden {

class Environment {
public:
    Environment() = default;

    // A snapshot of the process environment. Values that are not valid UTF-8
    // count as unset for get and has; is_set still sees their names.
    static Environment from_process();

    std::optional<std::string> get(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).has_value(); }
    // Set to anything, a value that is not valid UTF-8 included.
    bool is_set(std::string_view name) const;

    Environment& set(std::string name, std::string value);

private:
    std::map<std::string, std::string, std::less<>> values_;
    std::set<std::string, std::less<>> non_text_names_;
};

// Reads one variable from the live process environment, afresh at every call;
// a value that is not valid UTF-8 counts as unset.
std::optional<std::string> read_environment_variable(const char* name);

}  // namespace golden
