// Check failures: notes and report first, then unwind the case body.
#include "runner/cases/check.hpp"

#include "runner/cases/failure_note.hpp"
#include "runner/capture/failure_report.hpp"
#include "runner/base/quoted_text.hpp"

namespace golden {

void fail(std::string message, SourcePosition where) {
    if (!making_failure_note()) {
        write_failure_notes();
        write_failure_report(message, where);
    }
    throw CheckFailure{std::move(message), where};
}

std::string render_value(const Bytes& bytes) {
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ", ";
        text += std::to_string(bytes[i]);
    }
    text += "]";
    return text;
}

std::string render_value(std::string_view text) { return quoted_text(text); }

void check(bool condition, std::string_view message, SourcePosition where) {
    if (!condition) fail(std::string(message), where);
}

void check_condition(bool condition, std::string_view condition_text, SourcePosition where) {
    if (!condition) fail(std::string("assertion failed: ").append(condition_text), where);
}

namespace detail {
void fail_eq(std::string_view message, const std::string& left, const std::string& right, SourcePosition where) {
    std::string text(message);
    text += "\n  left: " + left + "\n right: " + right;
    fail(std::move(text), where);
}
}  // namespace detail

}  // namespace golden
