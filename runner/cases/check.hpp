// The check primitives of case bodies. A failed check writes the failure
// report (into the case's captured output when the runner captures it) and
// ends the body at once by throwing CheckFailure, which the runner catches on
// the case's thread.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runner/values/io_error.hpp"
#include "runner/values/result.hpp"
#include "runner/values/source_position.hpp"

namespace golden {

// A byte string, rendered in check messages as "[104, 105]".
using Bytes = std::vector<std::uint8_t>;

struct CheckFailure {
    std::string message;
    SourcePosition where;
};

// The fixed sentence of check_ok without context.
inline constexpr std::string_view kErrorUsedAsValue = "called `check_ok` on a result that holds an error";

// Writes the failure report for `message` at `where`, then throws CheckFailure.
[[noreturn]] void fail(std::string message, SourcePosition where = SourcePosition::current());

// Diagnostic renderings of values in check_eq messages.
inline std::string render_value(std::integral auto value) {
    if constexpr (std::is_same_v<decltype(value), bool>) return value ? "true" : "false";
    else return std::to_string(value);
}
// Values longer than the output limit (GOLDEN_OUTPUT_LIMIT) show their head
// and tail with a count of what was left out between them:
// "[104, 105, [... 300 bytes left out ...], 33, 10]".
std::string render_value(std::span<const std::uint8_t> bytes);
// Text is shown quoted, with escapes for quotes, backslashes and controls;
// long text as "head" [... N bytes left out ...] "tail".
std::string render_value(std::string_view text);
// The same renderings under an explicit limit, in bytes of the value.
std::string render_bytes(std::span<const std::uint8_t> bytes, std::size_t limit);
std::string render_text(std::string_view text, std::size_t limit);
inline std::string render_value(const std::string& text) { return render_value(std::string_view(text)); }
inline std::string render_value(const char* text) { return render_value(std::string_view(text)); }

// Passes when `condition` holds; otherwise the message is `message` alone.
void check(bool condition, std::string_view message, SourcePosition where = SourcePosition::current());
// The same for a message built just for this check (such as "..., got: " and
// a tool's whole output), which becomes the failure's message without a copy.
template <class Message>
    requires std::same_as<Message, std::string>
void check(bool condition, Message&& message, SourcePosition where = SourcePosition::current()) {
    if (!condition) fail(std::move(message), where);
}

// The same for a message that is built only when the check fails. A message
// that shows a tool's output shows it through shown_text (output_limit.hpp),
// which keeps it within the output limit.
template <class BuildMessage>
    requires std::invocable<BuildMessage&> &&
             std::convertible_to<std::invoke_result_t<BuildMessage&>, std::string>
void check(bool condition, BuildMessage&& build_message, SourcePosition where = SourcePosition::current()) {
    if (!condition) fail(std::string(std::invoke(build_message)), where);
}

// Passes when `condition` holds; otherwise "assertion failed: " + the
// condition's text. GOLDEN_CHECK(expr) passes the text as written.
void check_condition(bool condition, std::string_view condition_text, SourcePosition where = SourcePosition::current());
#define GOLDEN_CHECK(condition) ::golden::check_condition((condition), #condition)

namespace detail {
[[noreturn]] void fail_eq(std::string_view message, std::string_view left, std::string_view right,
                          SourcePosition where);
}

// Passes when actual == expected; "left" is always the actual value.
template <class A, class E>
void check_eq(const A& actual, const E& expected, std::string_view message,
              SourcePosition where = SourcePosition::current()) {
    if (!(actual == expected)) {
        detail::fail_eq(std::string("assertion `left == right` failed: ").append(message), render_value(actual),
                        render_value(expected), where);
    }
}

template <class A, class E>
void check_eq(const A& actual, const E& expected, SourcePosition where = SourcePosition::current()) {
    if (!(actual == expected)) {
        detail::fail_eq("assertion `left == right` failed", render_value(actual), render_value(expected), where);
    }
}

// Yields the value of `result`; on an error fails with context + ": " + the
// error's diagnostic rendering (found by describe(error)).
template <class T, class E>
T check_ok(Result<T, E> result, std::string_view context, SourcePosition where = SourcePosition::current()) {
    if (!result.ok()) fail(std::string(context) + ": " + describe(result.error()), where);
    return std::move(result).value();
}

template <class T, class E>
T check_ok(Result<T, E> result, SourcePosition where = SourcePosition::current()) {
    if (!result.ok()) fail(std::string(kErrorUsedAsValue) + ": " + describe(result.error()), where);
    return std::move(result).value();
}

// The same for an operation that answers only success or its error.
inline void check_ok(const IoStatus& status, std::string_view context,
                     SourcePosition where = SourcePosition::current()) {
    if (status.failed()) fail(std::string(context) + ": " + describe(status.error()), where);
}

inline void check_ok(const IoStatus& status, SourcePosition where = SourcePosition::current()) {
    if (status.failed()) fail(std::string(kErrorUsedAsValue) + ": " + describe(status.error()), where);
}

}  // namespace golden
