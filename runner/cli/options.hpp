// parse_options: turns the process arguments and the environment into
// RunOptions, the help text, or an error text.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "runner/base/environment.hpp"
#include "runner/base/records.hpp"
#include "runner/base/runner_failure.hpp"

namespace golden {

// Help was requested: the caller writes `text` to standard output, status 0.
struct HelpRequested {
    std::string text;
};

// The command line is in error: the caller writes "error: " + text + "\n" to
// standard error, status 101.
struct OptionsError {
    std::string text;
};

// RunOptions on success. A malformed time-limit or shuffle-seed variable
// answers RunnerFailure.
using ParseAnswer = std::variant<RunOptions, HelpRequested, OptionsError, RunnerFailure>;

// `args` holds the program name first (the help text's "..." when empty).
ParseAnswer parse_options(std::span<const std::string> args, const Environment& environment);

}  // namespace golden
