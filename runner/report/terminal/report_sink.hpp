// Where report text goes: the ReportSink on standard output, which either
// writes plainly or through a ColorTerminal that can colour single words.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runner/values/io_error.hpp"
#include "runner/cases/output_colours.hpp"

namespace golden {

// A destination for bytes. The runner's standard output is one; tests use
// MemoryOutput to see exactly what a formatter wrote.
class ByteOutput {
public:
    virtual ~ByteOutput() = default;
    virtual IoStatus write(std::string_view bytes) = 0;
    virtual IoStatus flush() = 0;
};

// The process's standard output (file descriptor 1), unbuffered: every write
// reaches the descriptor at once, so report text and the output of cases that
// run without capture interleave in the order they were written.
std::shared_ptr<ByteOutput> standard_output();

// Collects everything written, for tests.
class MemoryOutput : public ByteOutput {
public:
    IoStatus write(std::string_view bytes) override {
        bytes_.append(bytes);
        return {};
    }
    IoStatus flush() override {
        ++flushes_;
        return {};
    }
    const std::string& bytes() const { return bytes_; }
    std::size_t flushes() const { return flushes_; }

private:
    std::string bytes_;
    std::size_t flushes_ = 0;
};

// Colour numbers of the report: the usual eight-colour terminal order.
enum class ReportColor : std::uint32_t { Red = 1, Green = 2, Yellow = 3, Cyan = 6 };

// A terminal that can change the foreground colour of what is written next.
class ColorTerminal {
public:
    virtual ~ColorTerminal() = default;
    virtual IoStatus write(std::string_view bytes) = 0;
    virtual IoStatus flush() = 0;
    // Answers whether a colour change was made.
    virtual IoResult<bool> set_foreground(std::uint32_t color) = 0;
    // Answers whether the colours were reset.
    virtual IoResult<bool> reset_colors() = 0;
    // The sequences with which text written inline gets the same colours;
    // none for a terminal that does not colour by sequences in the text.
    virtual OutputColours text_colours() const { return {}; }
};

class ReportSink {
public:
    static ReportSink plain(std::shared_ptr<ByteOutput> output);
    static ReportSink with_terminal(std::unique_ptr<ColorTerminal> terminal);

    IoStatus write(std::string_view bytes);
    IoStatus flush();

    // The colour-capable terminal, or null for a plain sink.
    ColorTerminal* terminal() const { return terminal_.get(); }

private:
    std::shared_ptr<ByteOutput> plain_;
    std::unique_ptr<ColorTerminal> terminal_;
};

}  // namespace golden
