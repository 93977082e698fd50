// The golden suite's case table.
#pragma once

#include <array>

#include "runner/cases/case_descriptor.hpp"

namespace golden::suite {

extern const std::array<CaseDescriptor, 9> CaseRegistry;

}  // namespace golden::suite
