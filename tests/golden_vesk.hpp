// The golden suite's case table.
#pragma once

#include <cstddef>
#include <span>

#include "runner/base/case_descriptor.hpp"

namespace golden::suite {

// Every case marked in the suite's sources (the files under tests/ linked into
// the program), sorted by name. Gathered from the program's registry on first
// use, once main has started, so that no marker can be missed for the order
// in which the files were initialised; fixed after that.
class SuiteCases {
public:
    std::span<const CaseDescriptor> cases() const;
    operator std::span<const CaseDescriptor>() const { return cases(); }
    const CaseDescriptor* begin() const { return cases().data(); }
    const CaseDescriptor* end() const { return cases().data() + cases().size(); }
    std::size_t size() const { return cases().size(); }
    const CaseDescriptor& operator[](std::size_t index) const { return cases()[index]; }
};

extern const SuiteCases CaseRegistry;

}  // namespace golden::suite
