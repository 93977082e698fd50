// How a case function ended, and the outcome the runner makes of it.
#pragma once

#include <optional>
#include <string>

#include "runner/base/records.hpp"

namespace golden {

struct CaseEnding {
    enum class Way { Success, FailedWithText, FailedWithOtherValue };
    Way way = Way::Success;
    // The failure's text payload, or the diagnostic name of a payload that is
    // not text.
    std::string payload;

    static CaseEnding success() { return {Way::Success, {}}; }
    static CaseEnding failure_text(std::string text) { return {Way::FailedWithText, std::move(text)}; }
    static CaseEnding failure_value(std::string type_name) { return {Way::FailedWithOtherValue, std::move(type_name)}; }
};

// Applies the case's expected-failure mode to how it ended.
Outcome classify_ending(const CaseDescriptor& desc, const CaseEnding& ending);

// An Ok outcome becomes TimeLimitFailed when ensure_time is set and the case
// ran at least its kind's critical time; failures never change.
Outcome apply_time_limit(Outcome outcome, const CaseDescriptor& desc, const std::optional<TimeLimits>& limits,
                         std::optional<Nanoseconds> exec_time);

}  // namespace golden
