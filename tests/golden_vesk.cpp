// Placeholder registry until the golden cases land.
#include "tests/golden_vesk.hpp"

namespace golden::suite {
const std::array<CaseDescriptor, 9> CaseRegistry{};
}
