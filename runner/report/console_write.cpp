// Plain and coloured writes with a flush after each.
#include "runner/report/console_write.hpp"

namespace golden {

IoStatus write_text(ReportSink& sink, std::string_view text) {
    // A failed write returns its own error and skips the flush.
    if (auto error = sink.write(text); error.failed()) return error;
    return sink.flush();
}

IoStatus write_word(ReportSink& sink, std::string_view text, ReportColor color, bool colors_on) {
    // Colours off and a sink without a terminal both lead to the plain path. On the coloured path
    // the first step that fails ends the call with its error.
    ColorTerminal* terminal = colors_on ? sink.terminal() : nullptr;
    if (terminal == nullptr) return write_text(sink, text);
    if (auto set = terminal->set_foreground(static_cast<std::uint32_t>(color)); !set) {
        return std::move(set).error();
    }
    if (auto error = terminal->write(text); error.failed()) return error;
    if (auto reset = terminal->reset_colors(); !reset) return std::move(reset).error();
    return terminal->flush();
}

}  // namespace golden
