// Allowed: an installed header on the runner's values.
#include "runner/values/result.hpp"
