// edit_script: how one sequence of lines becomes another, as kept, removed
// and added lines, under an equality rule the caller gives. One routine for
// the unified diff (bytes equal) and for the case files (a pattern line
// matches an output line), so that both pair lines alike and both are
// bounded alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace golden::suite {

enum class Edit : std::uint8_t { Keep, Remove, Add };

// A run of `count` steps of one kind: Keep pairs old[old_line + i] with
// new[new_line + i]; Remove takes old lines from old_line, Add new lines from
// new_line (the other index says where the run stands in the other sequence).
struct EditRun {
    Edit edit = Edit::Keep;
    std::size_t old_line = 0;
    std::size_t new_line = 0;
    std::size_t count = 0;
};

struct EditScript {
    std::vector<EditRun> runs;
    // The search met its bound: the part between the common head and tail is
    // paired by place (equal lines at the same offset kept, the others
    // removed and added), not by its shortest script.
    bool bounded = false;
};

// The search's bounds. Beyond `max_edits` differing lines, or `max_comparisons`
// calls of the equality rule, it stops; memory is O(max_edits²) for the
// search's trace and O(number of runs) for the script, whatever the inputs'
// lengths.
struct EditBounds {
    std::size_t max_edits = 1000;
    std::size_t max_comparisons = 50'000'000;
};

// same(i, j): whether old line i and new line j count as equal.
using LinesEqual = std::function<bool(std::size_t, std::size_t)>;

// The shortest edit script from `old_count` lines to `new_count` lines
// (Myers's greedy O(ND) search after the common head and tail are set
// aside); where the bound is met, the middle is paired by place. Runs come in
// order and neighbouring runs differ in kind or do not continue each other.
[[nodiscard]] EditScript edit_script(std::size_t old_count, std::size_t new_count, const LinesEqual& same,
                                     const EditBounds& bounds = {});

}  // namespace golden::suite
