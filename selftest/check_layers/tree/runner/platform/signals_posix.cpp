// The runner's platform folder may not reach into the toolkit's.
#include "runner/platform/files.hpp"
#include "golden/platform/guard.hpp"
