// The sharding protocol's environment variables, the ones CI systems that
// split one test executable over several machines already set:
// TEST_TOTAL_SHARDS and TEST_SHARD_INDEX pick the shard, and a run touches the
// file named by TEST_SHARD_STATUS_FILE to say that it understood them.
#pragma once

#include <optional>
#include <string>

#include "runner/base/environment.hpp"
#include "runner/base/records.hpp"
#include "runner/values/result.hpp"

namespace golden {

// Nothing when neither variable is set. Both must be decimal numbers (digits
// with an optional "+"), the total at least 1 and the index below it; the
// error text names the variable that breaks a rule.
Result<std::optional<Sharding>, std::string> read_sharding(const Environment& environment);

}  // namespace golden
