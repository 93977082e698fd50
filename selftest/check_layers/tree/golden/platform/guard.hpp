// The toolkit's platform folder lies below the toolkit: it may not include it.
#pragma once
#include "runner/values/result.hpp"
#include "golden/launcher_detail.hpp"
