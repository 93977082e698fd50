// ReportSink plumbing and the unbuffered standard output.
#include "runner/report/terminal/report_sink.hpp"

#include "runner/capture/output_capture.hpp"

namespace golden {

namespace {

class StandardOutput : public ByteOutput {
public:
    IoStatus write(std::string_view bytes) override { return write_console_stdout(bytes); }
    IoStatus flush() override { return {}; }  // nothing is buffered
};

}  // namespace

std::shared_ptr<ByteOutput> standard_output() {
    // Built on the first call and shared from then on, so every sink made over it writes through
    // the same object.
    static const std::shared_ptr<ByteOutput> output = std::make_shared<StandardOutput>();
    return output;
}

// Leaves `terminal_` null, which is how write() and flush() know to use `plain_`; `output` must
// not be null, as they call it unchecked.
ReportSink ReportSink::plain(std::shared_ptr<ByteOutput> output) {
    ReportSink sink;
    sink.plain_ = std::move(output);
    return sink;
}

ReportSink ReportSink::with_terminal(std::unique_ptr<ColorTerminal> terminal) {
    ReportSink sink;
    sink.terminal_ = std::move(terminal);
    return sink;
}

IoStatus ReportSink::write(std::string_view bytes) {
    // The factories set one pointer each, so a null `terminal_` means `plain_` is the target. A
    // sink that has been moved from holds neither and must not be written to.
    return terminal_ ? terminal_->write(bytes) : plain_->write(bytes);
}

IoStatus ReportSink::flush() {
    return terminal_ ? terminal_->flush() : plain_->flush();
}

}  // namespace golden
