// Writing report pieces and keeping the first error.
#include "runner/report/report_writer.hpp"

namespace golden {

// Sends report pieces to the sink and remembers the first failure. Each public writer returns at
// once when an error is held, and each sink result passes through here, so later failures never
// replace the first.
void ReportWriter::keep(IoStatus status) {
    if (status.failed() && !error_) error_ = std::move(status).error();
}

void ReportWriter::write(std::string_view piece) {
    if (error_) return;
    keep(sink_.write(piece));
}

void ReportWriter::text(std::string_view piece) {
    if (error_) return;
    keep(sink_.write(piece));
    if (error_) return;
    keep(sink_.flush());
}

void ReportWriter::word(std::string_view piece, ReportColor color) {
    if (error_) return;
    ColorTerminal* terminal = sink_.terminal();
    if (terminal == nullptr) return text(piece);
    // Only an error stops the word here; a successful result holding false lets it print
    // uncoloured.
    if (auto set = terminal->set_foreground(static_cast<std::uint32_t>(color)); !set) {
        return keep(std::move(set).error());
    }
    keep(terminal->write(piece));
    if (error_) return;
    if (auto reset = terminal->reset_colors(); !reset) return keep(std::move(reset).error());
    keep(terminal->flush());
}

IoStatus ReportWriter::status() const {
    if (error_) return *error_;
    return {};
}

}  // namespace golden
