// Check failures: notes and report first, then unwind the case body.
#include "runner/cases/check.hpp"

#include <span>

#include "runner/cases/failure_note.hpp"
#include "runner/capture/failure_report.hpp"
#include "runner/base/output_limit.hpp"
#include "runner/base/quoted_text.hpp"

namespace golden {

// Turns a failed check into a thrown CheckFailure and renders the values its message shows. The
// check functions here return quietly when their condition holds and otherwise end in fail, which
// writes the live notes, then the report, and only then throws. The rendering half is separate:
// render_value applies the output limit, and render_bytes and render_text cut longer values down
// to a head and a tail around a count of what was dropped.
void fail(std::string message, SourcePosition where) {
    if (!making_failure_note()) {
        write_failure_notes();
        write_failure_report(message, where);
    }
    // The message is moved only here, after the report has read it.
    throw CheckFailure{std::move(message), where};
}

namespace {

// The values as "104, 105" into `out`; outputs of many megabytes come here,
// so the text is measured first and written into one allocation.
void append_byte_list(std::span<const std::uint8_t> bytes, std::string& out) {
    auto digits = [](std::uint8_t byte) -> std::size_t { return byte >= 100 ? 3 : byte >= 10 ? 2 : 1; };
    std::size_t size = 0;
    for (std::uint8_t byte : bytes) size += digits(byte);
    if (!bytes.empty()) size += 2 * (bytes.size() - 1);  // ", " between values

    std::size_t at = out.size();
    // The size must match the digits written below exactly, since the cursor writes without a
    // bounds check: 7, 42, 105 needs 1 + 2 + 3 digits plus 4 for separators, 10 in all.
    out.resize(at + size);
    char* cursor = out.data() + at;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) {
            *cursor++ = ',';
            *cursor++ = ' ';
        }
        std::uint8_t byte = bytes[i];
        if (byte >= 100) *cursor++ = static_cast<char>('0' + byte / 100);
        // The % 10 drops the hundreds digit: 105 gives 1, then 10 % 10 = 0, then 5.
        if (byte >= 10) *cursor++ = static_cast<char>('0' + byte / 10 % 10);
        *cursor++ = static_cast<char>('0' + byte % 10);
    }
}

}  // namespace

std::string render_bytes(std::span<const std::uint8_t> bytes, std::size_t limit) {
    std::span<const std::uint8_t> all(bytes);
    std::string text = "[";
    if (bytes.size() <= limit) {
        append_byte_list(all, text);
    } else {
        const std::size_t head = limit / 2;
        // The tail takes the odd byte: a limit of 5 shows 2 bytes, then the count, then 3. A limit
        // of 1 has no head, so the list opens with the count.
        const std::size_t tail = limit - head;
        append_byte_list(all.first(head), text);
        if (head != 0) text += ", ";
        text += left_out_text(bytes.size() - head - tail);
        text += ", ";
        append_byte_list(all.last(tail), text);
    }
    text += ']';
    return text;
}

std::string render_text(std::string_view text, std::size_t limit) {
    const Excerpt excerpt = excerpt_of(text, limit);
    if (excerpt.left_out == 0) return quoted_text(text);
    // An empty head is dropped altogether rather than shown as a pair of quotes.
    std::string shown = excerpt.head.empty() ? std::string() : quoted_text(excerpt.head) + " ";
    return shown + left_out_text(excerpt.left_out) + " " + quoted_text(excerpt.tail);
}

std::string render_value(std::span<const std::uint8_t> bytes) { return render_bytes(bytes, output_limit()); }

std::string render_value(std::string_view text) { return render_text(text, output_limit()); }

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
