// The toolkit may not reach into the run driver.
#include "runner/cases/check.hpp"
#include "runner/execution/run_suite.hpp"
