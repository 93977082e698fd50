// Allowed: execution on everything below it.
#include "runner/base/log_file.hpp"
#include "runner/selection/listing.hpp"
