// Allowed: platform on values.
#include "runner/values/result.hpp"
