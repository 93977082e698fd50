// Outcome classification by the expected-failure mode.
#include "runner/execution/classify_outcome.hpp"

#include "runner/base/quoted_text.hpp"

namespace golden {

namespace {

std::string did_not_fail_message(const CaseDescriptor& desc) {
    std::string message = "test did not panic as expected";
    // Without a source path the position is left out; with one the message ends like " at
    // a.cpp:12:3".
    if (!desc.source_path.empty()) {
        message += " at " + desc.source_path + ":" + std::to_string(desc.start_line) + ":" +
                   std::to_string(desc.start_col);
    }
    return message;
}

}  // namespace

Outcome classify_ending(const CaseDescriptor& desc, const CaseEnding& ending) {
    const ShouldPanic& expectation = desc.should_panic;
    const bool succeeded = ending.way == CaseEnding::Way::Success;
    switch (expectation.mode) {
        case PanicExpectation::None:
            return succeeded ? Outcome::ok() : Outcome::failed();
        case PanicExpectation::Expected:
            // Either kind of failure satisfies this mode, whatever its payload; only a success
            // fails the case.
            return succeeded ? Outcome::failed_with(did_not_fail_message(desc)) : Outcome::ok();
        case PanicExpectation::ExpectedWithText:
            break;
    }
    if (succeeded) return Outcome::failed_with(did_not_fail_message(desc));
    const std::string& required = expectation.required_text;
    // Here the payload names a type and is not a message, so it is never searched: a type name
    // that happens to contain the required text must not pass the case.
    if (ending.way == CaseEnding::Way::FailedWithOtherValue) {
        return Outcome::failed_with("expected panic with string value,\n found non-string value: `" + ending.payload +
                                    "`\n     expected substring: " + quoted_text(required));
    }
    // The required text may stand anywhere in the payload and must match in case: "range" accepts
    // "index out of range". An empty required text accepts every text failure.
    if (ending.payload.find(required) != std::string::npos) return Outcome::ok();
    return Outcome::failed_with("panic did not contain expected string\n      panic message: " +
                                quoted_text(ending.payload) + "\n expected substring: " + quoted_text(required));
}

Outcome apply_time_limit(Outcome outcome, const CaseDescriptor& desc, const std::optional<TimeLimits>& limits,
                         std::optional<Nanoseconds> exec_time) {
    // Without limits, without ensure_time or without a measured time, the outcome passes through
    // unchanged.
    if (outcome.kind != OutcomeKind::Ok || !limits || !limits->ensure_time || !exec_time) return outcome;
    // Reaching the critical time is already too long: with a critical time of 100 ms, a case of
    // exactly 100 ms fails. The warn time plays no part here.
    if (*exec_time >= limits->for_kind(desc.kind).critical) return Outcome::time_limit_failed();
    return outcome;
}

}  // namespace golden
