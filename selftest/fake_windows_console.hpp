// A scripted WindowsConsole for tests: answers from its fields and records
// every attribute change, with the output's flush count at that moment.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "runner/report/terminal/report_sink.hpp"
#include "runner/platform/console.hpp"

namespace golden {

class FakeWindowsConsole : public WindowsConsole {
public:
    struct AttributeChange {
        std::uint16_t attributes;
        std::size_t flushes_before;  // flushes of `watched` when the change was made
    };

    bool output_handle = true;
    std::optional<std::uint16_t> initial_attributes;
    bool set_succeeds = true;
    bool console_mode = false;
    bool pipe = false;
    std::optional<PipeFileName> name;
    std::shared_ptr<MemoryOutput> watched;
    std::vector<AttributeChange> changes;

    bool has_output_handle() override { return output_handle; }
    std::optional<std::uint16_t> attributes() override { return initial_attributes; }
    bool set_attributes(std::uint16_t attributes) override {
        changes.push_back({attributes, watched ? watched->flushes() : 0});
        return set_succeeds;
    }
    bool has_console_mode() override { return console_mode; }
    bool is_pipe() override { return pipe; }
    std::optional<PipeFileName> pipe_name() override { return name; }
};

}  // namespace golden
