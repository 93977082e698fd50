// A ByteOutput for tests that keeps every write call apart and can be told to
// fail from a given write on.
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "runner/report/terminal/report_sink.hpp"

namespace golden::fixture {

class RecordingOutput : public ByteOutput {
public:
    IoStatus write(std::string_view bytes) override {
        if (fail_from && writes.size() >= *fail_from) return IoError::from_errno(EPIPE);
        writes.emplace_back(bytes);
        return {};
    }
    IoStatus flush() override { return {}; }

    std::string bytes() const {
        std::string all;
        for (const auto& piece : writes) all += piece;
        return all;
    }

    std::vector<std::string> writes;
    std::optional<std::size_t> fail_from;  // index of the first write that fails
};

}  // namespace golden::fixture
