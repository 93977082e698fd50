// No runner layer includes the toolkit, not even the topmost one.
#include "runner/execution/run_suite.hpp"
#include "golden/launcher_detail.hpp"
