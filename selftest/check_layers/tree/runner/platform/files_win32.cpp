// Allowed: the system call sits in the platform folder.
#include "runner/platform/files.hpp"
#ifdef _WIN32
#endif
