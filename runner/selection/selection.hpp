// Case selection: which table entries take part in a run or a listing, and
// the split of a run's cases into ordinary cases and benchmarks.
#pragma once

#include <span>
#include <vector>

#include "runner/base/records.hpp"

namespace golden {

// A case admitted to a run. Its function is desc.descriptor.case_fn; a
// benchmark in the ordinary-case list runs its function once as a case.
struct SelectedCase {
    std::size_t id = 0;  // run-local, counted from 0 in admission order
    MarkedDescriptor desc;
};

struct Admission {
    std::vector<SelectedCase> cases;       // ordinary cases, in order
    std::vector<SelectedCase> benchmarks;  // benchmarks run as benchmarks (only with `bench`)
    std::size_t filtered_out = 0;
};

// Filters, skip texts, exclude_should_panic and ignored_mode, in table order.
// Returns copies; the table itself is never changed.
std::vector<CaseDescriptor> select_cases(const RunOptions& options, std::span<const CaseDescriptor> cases);

// Ids, padding marks and the split into ordinary cases and benchmarks.
Admission admit_cases(const RunOptions& options, std::size_t table_size, std::vector<CaseDescriptor> kept);

}  // namespace golden
