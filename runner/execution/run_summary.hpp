// Keeping the RunSummary up to date as results arrive.
#pragma once

#include "runner/base/records.hpp"

namespace golden {

// Counts the result and files the case in the list its outcome belongs to.
// A FailedWithMessage case's output gets "note: " and the message appended.
void record_result(RunSummary& summary, const CompletedCase& completed);

// passed + failed + ignored + measured == total, which every complete run keeps.
bool counts_add_up(const RunSummary& summary);

}  // namespace golden
