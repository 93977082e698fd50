// ReportWriter: how a formatter writes its pieces to the report sink. Every
// piece is its own write (and, for the console formats, its own flush), so a
// person watching sees each result at once and a Windows console can change
// colours between pieces. The first error is kept and every later piece is
// dropped; a formatter answers the kept error once, at the end of its event.
#pragma once

#include <optional>
#include <string_view>

#include "runner/values/io_error.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

class ReportWriter {
public:
    explicit ReportWriter(ReportSink sink) : sink_(std::move(sink)) {}

    // Writes the piece in one write, without a flush (the machine formats).
    void write(std::string_view piece);
    // Writes the text unchanged, then flushes.
    void text(std::string_view piece);
    // Writes the text in `color` when the sink colours words (set the
    // foreground, write, reset), else plainly; then flushes.
    void word(std::string_view piece, ReportColor color);

    // Success, or the first error met since the writer was made. Once an
    // error is kept, nothing more is written.
    IoStatus status() const;

private:
    void keep(IoStatus status);

    ReportSink sink_;
    std::optional<IoError> error_;
};

}  // namespace golden
