// Allowed: the toolkit's system calls sit in its own platform folder, on the
// runner's platform and values.
#include "golden/platform/guard.hpp"
#include "runner/platform/files.hpp"
#ifdef _WIN32
#endif
