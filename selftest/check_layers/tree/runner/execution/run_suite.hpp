// Allowed: execution on everything below it.
#include "runner/base/log_file.hpp"
