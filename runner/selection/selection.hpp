// Case selection and order: which table entries take part in a run or a
// listing, and the order in which a run starts its cases.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runner/base/records.hpp"
#include "runner/base/result.hpp"
#include "runner/base/runner_failure.hpp"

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

// shuffle_seed when given; else the wall clock's nanoseconds when `shuffle` is
// set; else none. A clock before 1970 is a runner failure.
Result<std::optional<std::uint64_t>, RunnerFailure> choose_shuffle_seed(const RunOptions& options);

// Reorders the ordinary cases by the seed and the names in their current order.
void shuffle_cases(std::uint64_t seed, std::vector<SelectedCase>& cases);

}  // namespace golden
