// Choosing how the report reaches standard output.
#include "runner/report/terminal/open_report_sink.hpp"

#include "runner/report/terminal/console_terminal.hpp"
#include "runner/platform/console.hpp"
#include "runner/report/terminal/escape_terminal.hpp"
#include "runner/report/terminal/terminfo_library.hpp"

namespace golden {

std::optional<TermDescription> find_term_description(const TerminalEnvironment& environment) {
    // Without TERM the search ends before MSYSCON is looked at, so "mintty.exe" alone never yields
    // the built-in description.
    if (!environment.term) return std::nullopt;
    if (auto description = read_term_description(*environment.term)) return description;
    // Where no terminfo library exists the lookup above finds nothing, so this is the only way to
    // escape sequences there. An unset MSYSCON compares unequal to the text and falls through.
    if (environment.msyscon == "mintty.exe") return msys_console_description();
    return std::nullopt;
}

ReportSink open_report_sink(const TerminalEnvironment& environment, std::shared_ptr<ByteOutput> output,
                            std::shared_ptr<WindowsConsole> console) {
    // The description is tried before the console, so a mintty session with TERM set gets escape
    // sequences even when a console is given. `output` is moved only inside the branch that
    // returns, so the later branches still hold it.
    if (auto description = find_term_description(environment)) {
        return ReportSink::with_terminal(
            std::make_unique<EscapeTerminal>(std::move(output), std::move(*description)));
    }
    if (console) {
        return ReportSink::with_terminal(
            std::make_unique<ConsoleTerminal>(std::move(output), std::move(console)));
    }
    return ReportSink::plain(std::move(output));
}

ReportSink open_report_sink(const Environment& environment) {
    TerminalEnvironment terminal{environment.get("TERM"), environment.get("MSYSCON")};
    // The console is obtained before the description lookup runs, and is dropped unused when a
    // description is found.
    return open_report_sink(terminal, standard_output(), platform::console());
}

}  // namespace golden
