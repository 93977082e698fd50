/*
 * A process-wide atomic flag, raised by constructing a RunUnderWay and lowered by destroying it,
 * readable from any thread.
 */
#include "runner/base/run_under_way.hpp"

#include <atomic>

namespace golden {

namespace {

std::atomic<bool> under_way{false};

}  // namespace

bool run_under_way() noexcept { return under_way.load(); }

RunUnderWay::RunUnderWay() noexcept { under_way.store(true); }

RunUnderWay::~RunUnderWay() { under_way.store(false); }

}  // namespace golden
