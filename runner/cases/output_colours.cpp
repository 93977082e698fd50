// The colours of the case running on a thread.
#include "runner/cases/output_colours.hpp"

namespace golden {

namespace {

// The case's colours live in its run settings for as long as it runs; each
// thread sees only those of the case it runs.
thread_local const OutputColours* case_colours = nullptr;

}  // namespace

OutputColours output_colours() { return case_colours ? *case_colours : OutputColours{}; }

CaseColoursScope::CaseColoursScope(const OutputColours& colours) : previous_(case_colours) {
    case_colours = &colours;
}

CaseColoursScope::~CaseColoursScope() { case_colours = previous_; }

}  // namespace golden
