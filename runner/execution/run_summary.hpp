// Keeping the RunSummary up to date as results arrive.
#pragma once

#include "runner/base/records.hpp"

namespace golden {

// Counts the result and files the case in the list its outcome belongs to,
// taking over its captured output. A FailedWithMessage case's output gets
// "note: " and the message appended. Passed cases are listed only when
// `list_successes` is set (the report shows their output): a long run would
// otherwise keep every passed case until its end for nothing.
void record_result(RunSummary& summary, CompletedCase&& completed, bool list_successes);

// passed + failed + ignored + measured == total, which every complete run keeps.
bool counts_add_up(const RunSummary& summary);

}  // namespace golden
