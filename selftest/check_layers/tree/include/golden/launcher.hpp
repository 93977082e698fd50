// An installed header: it may include the runner's headers and the other
// installed headers, not a header that stays behind in golden/.
#include "runner/cases/check.hpp"
#include "golden/result_text.hpp"
#include "golden/launcher_detail.hpp"
