// Splitting the command line into options (with their arguments) and free
// arguments, with the errors a malformed command line gives.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/cli/option_table.hpp"
#include "runner/values/result.hpp"

namespace golden {

struct OptionUse {
    OptionId option;
    std::optional<std::string> argument;  // present exactly when the option takes one
};

struct SplitCommandLine {
    std::vector<OptionUse> uses;  // in command-line order
    std::vector<std::string> free_arguments;

    bool given(OptionId option) const;
    // The argument of the first use of `option`; absent when it was not given.
    std::optional<std::string> argument_of(OptionId option) const;
    // The arguments of every use of `option`, in command-line order.
    std::vector<std::string> arguments_of(OptionId option) const;
};

// Splits the arguments that follow the program name. Unrecognized options,
// missing and unwanted arguments are found left to right and the first one met
// is the error; only when none occurs are options marked once checked for
// repeats, in table order. The error is the text without "error: ".
Result<SplitCommandLine, std::string> split_arguments(std::span<const std::string> arguments);

}  // namespace golden
