// Building the run's ReportSink: escape sequences when a terminal description
// is found, console attributes on Windows otherwise, else plain output.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runner/base/environment.hpp"
#include "runner/report/terminal/report_sink.hpp"
#include "runner/report/terminal/term_description.hpp"
#include "runner/platform/console.hpp"

namespace golden {

// The environment values that pick the terminal description.
struct TerminalEnvironment {
    std::optional<std::string> term;     // TERM
    std::optional<std::string> msyscon;  // MSYSCON
};

// The description named by TERM from the terminal database; the built-in
// MSYS console description when that lookup fails and MSYSCON is exactly
// "mintty.exe"; nothing without TERM.
std::optional<TermDescription> find_term_description(const TerminalEnvironment& environment);

// The sink over `output`: an EscapeTerminal when a description is found;
// otherwise a ConsoleTerminal when `console` is given (as on Windows), else
// plain.
ReportSink open_report_sink(const TerminalEnvironment& environment, std::shared_ptr<ByteOutput> output,
                            std::shared_ptr<WindowsConsole> console);

// The sink on the process's standard output, for the terminal that TERM and
// MSYSCON in `environment` name.
ReportSink open_report_sink(const Environment& environment);

}  // namespace golden
