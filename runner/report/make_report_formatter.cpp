// The formatter of a run or a listing, by the chosen format.
#include "runner/report/make_report_formatter.hpp"

#include "runner/report/terminal/color_choice.hpp"
#include "runner/report/json_report.hpp"
#include "runner/report/junit_report.hpp"
#include "runner/report/terminal/open_report_sink.hpp"
#include "runner/report/pretty_report.hpp"
#include "runner/report/terse_report.hpp"

namespace golden {

std::unique_ptr<ReportFormatter> make_report_formatter(const RunOptions& options, std::size_t name_width,
                                                       bool parallel) {
    // Machine-readable formats never colour a word. Reading the terminal
    // description costs start-up time, so it is read only when a colour
    // sequence may actually be written; a plain sink writes the same bytes.
    bool colors_on = choose_colors(options);
    bool colours_possible =
        colors_on && (options.format == ReportFormat::Pretty || options.format == ReportFormat::Terse);
    ReportSink sink = colours_possible ? open_report_sink() : ReportSink::plain(standard_output());
    switch (options.format) {
        case ReportFormat::Pretty:
            return std::make_unique<PrettyReport>(std::move(sink), name_width, options.time_limits, colors_on,
                                                  parallel);
        case ReportFormat::Terse:
            return std::make_unique<TerseReport>(std::move(sink), name_width, colors_on, parallel);
        case ReportFormat::Json:
            return std::make_unique<JsonReport>(std::move(sink));
        case ReportFormat::Junit:
            return std::make_unique<JunitReport>(std::move(sink));
    }
    return nullptr;
}

std::unique_ptr<ReportFormatter> make_listing_formatter(const RunOptions& options) {
    // A listing is never coloured, so it needs no terminal description.
    ReportSink sink = ReportSink::plain(standard_output());
    switch (options.format) {
        case ReportFormat::Json:
            return std::make_unique<JsonReport>(std::move(sink));
        case ReportFormat::Terse:
            return std::make_unique<TerseReport>(std::move(sink), 0, false, false);
        case ReportFormat::Pretty:
        case ReportFormat::Junit:
            return std::make_unique<PrettyReport>(std::move(sink), 0, std::nullopt, false, false);
    }
    return nullptr;
}

}  // namespace golden
