// Upward: base may not include execution.
#include "runner/platform/files.hpp"
#include "runner/execution/run_suite.hpp"
