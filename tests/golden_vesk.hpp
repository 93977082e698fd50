// The golden suite's case table.
#pragma once

#include <vector>

#include "runner/base/case_descriptor.hpp"

namespace golden::suite {

// Every case marked in tests/golden_vesk.cpp, sorted by name; fixed once the
// program has started.
extern const std::vector<CaseDescriptor> CaseRegistry;

}  // namespace golden::suite
