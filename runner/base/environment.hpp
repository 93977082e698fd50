// Environment: the process environment as a value, so that option parsing and
// tests never read or change the live environment while case threads run.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace golden {

// The order of variable names in an Environment: byte order, or on a system
// that takes names without regard to case, byte order of their ASCII upper
// case, so that `Path` finds `PATH` there as the system itself would.
struct EnvironmentNameOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

class Environment {
public:
    Environment() = default;

    // A snapshot of the process environment. Values that are not valid UTF-8
    // count as unset for get and has; is_set still sees their names.
    static Environment from_process();

    // Names are matched as the system matches them: by exact bytes on POSIX,
    // without regard to (ASCII) case on Windows.
    std::optional<std::string> get(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).has_value(); }
    // Set to anything, a value that is not valid UTF-8 included.
    bool is_set(std::string_view name) const;
    // The value as it is set, valid UTF-8 or not.
    std::optional<std::string> bytes(std::string_view name) const;

    Environment& set(std::string name, std::string value);

private:
    std::map<std::string, std::string, EnvironmentNameOrder> values_;
    std::map<std::string, std::string, EnvironmentNameOrder> non_text_values_;
};

// Reads one variable from the live process environment, afresh at every call;
// a value that is not valid UTF-8 counts as unset.
std::optional<std::string> read_environment_variable(const char* name);

}  // namespace golden
