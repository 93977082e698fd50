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

// Outputs of many megabytes end up here, so the text is measured first and
// written into one allocation of its final size.
std::string render_value(std::span<const std::uint8_t> bytes) {
    auto digits = [](std::uint8_t byte) -> std::size_t { return byte >= 100 ? 3 : byte >= 10 ? 2 : 1; };
    std::size_t size = 2;  // the brackets
    for (std::uint8_t byte : bytes) size += digits(byte);
    if (!bytes.empty()) size += 2 * (bytes.size() - 1);  // ", " between values

    std::string text(size, '\0');
    char* out = text.data();
    *out++ = '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) {
            *out++ = ',';
            *out++ = ' ';
        }
        std::uint8_t byte = bytes[i];
        if (byte >= 100) *out++ = static_cast<char>('0' + byte / 100);
        if (byte >= 10) *out++ = static_cast<char>('0' + byte / 10 % 10);
        *out++ = static_cast<char>('0' + byte % 10);
    }
    *out = ']';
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
void fail_eq(std::string_view message, std::string_view left, std::string_view right, SourcePosition where) {
    constexpr std::string_view kLeft = "\n  left: ";
    constexpr std::string_view kRight = "\n right: ";
    std::string text;
    text.reserve(message.size() + kLeft.size() + left.size() + kRight.size() + right.size());
    text.append(message).append(kLeft).append(left).append(kRight).append(right);
    fail(std::move(text), where);
}
}  // namespace detail

}  // namespace golden
