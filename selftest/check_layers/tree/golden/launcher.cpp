// The toolkit may use its platform folder, but not reach into the run driver.
#include "runner/cases/check.hpp"
#include "golden/platform/guard.hpp"
#include "runner/execution/run_suite.hpp"
