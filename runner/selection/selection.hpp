// Case selection: which table entries take part in a run or a listing, and
// the split of a run's cases into ordinary cases and benchmarks.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "runner/base/records.hpp"

namespace golden {

// A case admitted to a run. Its function is desc.descriptor->case_fn; a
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

// Whether `desc` takes part: the name filters, skip texts,
// exclude_should_panic and ignored_mode.
bool is_selected(const RunOptions& options, const CaseDescriptor& desc);
// Whether a selected entry takes part as an ignored case: marked so, and the
// ignored cases not asked for.
bool reported_ignored(const RunOptions& options, const CaseDescriptor& desc);
// The descriptor a selected entry takes part as: with the ignored cases asked
// for, it is no longer marked ignored.
CaseDescriptor selected_copy(const RunOptions& options, const CaseDescriptor& desc);

// The positions in `cases` of the selected entries, in table order: a run
// admits them straight from the table, so it never holds a second array of
// descriptors beside the one it runs from, and the table is never changed.
std::vector<std::size_t> select_case_positions(const RunOptions& options, std::span<const CaseDescriptor> cases);

// Ids, padding marks and the split into ordinary cases and benchmarks, for the
// entries of `table` at `positions`, each pointing at its entry in `table`,
// which must outlive the admission and everything made of it.
Admission admit_positions(const RunOptions& options, std::span<const CaseDescriptor> table,
                          std::span<const std::size_t> positions);

}  // namespace golden
