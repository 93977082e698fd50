// Which table entries take part in a run or a listing: name filters, skip
// texts, should-panic exclusion and the ignored mode, then admission with
// run-local ids and padding marks.
#include "runner/selection/selection.hpp"

#include <algorithm>
#include <string_view>

namespace golden {

namespace {

bool name_matches(std::string_view name, std::string_view text, bool exact) {
    return exact ? name == text : name.find(text) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& texts, bool exact) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return name_matches(name, text, exact); });
}

bool is_kept(const RunOptions& options, const CaseDescriptor& desc) {
    if (!options.filters.empty() && !matches_any(desc.name, options.filters, options.exact)) return false;
    if (!options.skip.empty() && matches_any(desc.name, options.skip, options.exact)) return false;
    if (options.exclude_should_panic && desc.should_panic.mode != PanicExpectation::None) return false;
    if (options.ignored_mode == IgnoredMode::Only && !desc.ignore) return false;
    return true;
}

}  // namespace

bool is_selected(const RunOptions& options, const CaseDescriptor& desc) { return is_kept(options, desc); }

bool reported_ignored(const RunOptions& options, const CaseDescriptor& desc) {
    // Asking for ignored cases, alone or with the rest, runs them like any other.
    return desc.ignore && options.ignored_mode == IgnoredMode::Exclude;
}

CaseDescriptor selected_copy(const RunOptions& options, const CaseDescriptor& desc) {
    CaseDescriptor copy = desc;
    copy.ignore = reported_ignored(options, desc);
    return copy;
}

std::vector<std::size_t> select_case_positions(const RunOptions& options, std::span<const CaseDescriptor> cases) {
    std::vector<std::size_t> positions;
    positions.reserve(cases.size());
    for (std::size_t position = 0; position < cases.size(); ++position) {
        if (is_kept(options, cases[position])) positions.push_back(position);
    }
    return positions;
}

Admission admit_positions(const RunOptions& options, std::span<const CaseDescriptor> table,
                          std::span<const std::size_t> positions) {
    Admission admission;
    admission.cases.reserve(positions.size());
    std::size_t next_id = 0;
    for (std::size_t position : positions) {
        const CaseDescriptor& desc = table[position];
        // Without `bench` a benchmark stays in the ordinary list; the driver
        // runs its function once as a plain case.
        const bool measured = options.bench && is_benchmark(desc);
        const PaddingMark padding = measured ? PaddingMark::PadRight : PaddingMark::None;
        SelectedCase selected{next_id++, MarkedDescriptor{&desc, padding, reported_ignored(options, desc)}};
        (measured ? admission.benchmarks : admission.cases).push_back(std::move(selected));
    }
    admission.filtered_out = table.size() - next_id;
    return admission;
}

}  // namespace golden
