// The failure report a failed check writes: a header naming the thread and the
// check's position, the message, and then either a one-time hint about
// TEST_BACKTRACE or a backtrace of the failing thread.
#pragma once

#include <string_view>

#include "runner/base/environment.hpp"
#include "runner/values/source_position.hpp"

namespace golden {

enum class BacktraceMode { Off, Short, Full };

// The mode TEST_BACKTRACE asks for: unset or "0" is off, "full" is full,
// anything else (a value that is not valid text included) is short.
BacktraceMode backtrace_mode_from(const Environment& environment);

// Sets the mode of every later report; run_suite sets it once, from its
// environment snapshot, before anything can fail. It is read ahead rather than
// when a report is written because the fatal-signal report needs it too.
void set_backtrace_mode(BacktraceMode mode);

// The mode last set; off until one is set.
BacktraceMode backtrace_mode();

// Writes the report through the runner's output facility (standard error,
// routed into the case's capture buffer when output is captured).
void write_failure_report(std::string_view message, const SourcePosition& where);

// The report of a failure that a fatal signal raised, written straight to
// standard error without allocating: header, message and, when backtraces are
// off and this is the process's first report, the hint. No backtrace.
void write_failure_report_from_signal(const char* message, const SourcePosition& where) noexcept;

// The hint line that only the first report of a process carries.
inline constexpr std::string_view kBacktraceHint =
    "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n";

}  // namespace golden
