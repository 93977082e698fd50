// The edit script: Myers's greedy search ("An O(ND) Difference Algorithm and
// Its Variations", 1986) between the common head and tail, kept as runs.
#include "golden/edit_script.hpp"

#include <algorithm>
#include <optional>

namespace golden::suite {

namespace {

// Appends steps to the script, merging a step into the run it continues.
class ScriptBuilder {
public:
    void add(Edit edit, std::size_t old_line, std::size_t new_line, std::size_t count = 1) {
        if (count == 0) return;
        if (!runs_.empty()) {
            EditRun& last = runs_.back();
            const bool continues = last.edit == edit &&
                                   old_line == last.old_line + (edit == Edit::Add ? 0 : last.count) &&
                                   new_line == last.new_line + (edit == Edit::Remove ? 0 : last.count);
            if (continues) {
                last.count += count;
                return;
            }
        }
        runs_.push_back({edit, old_line, new_line, count});
    }

    std::vector<EditRun> take() { return std::move(runs_); }

private:
    std::vector<EditRun> runs_;
};

// The shortest script of old[a_begin, a_begin + n) into new[b_begin,
// b_begin + m) as runs, in reverse order; nothing when the bounds are met
// first.
std::optional<std::vector<EditRun>> shortest_edit(std::size_t a_begin, std::ptrdiff_t n, std::size_t b_begin,
                                               std::ptrdiff_t m, const LinesEqual& same, const EditBounds& bounds,
                                               std::size_t& comparisons) {
    const std::ptrdiff_t max = std::min<std::ptrdiff_t>(n + m, static_cast<std::ptrdiff_t>(bounds.max_edits));
    // v[k + offset]: the furthest x on diagonal k (k = x - y) after d edits.
    const std::ptrdiff_t offset = max + 1;
    std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * max + 3), 0);
    // trace[d]: v on the diagonals -d..d as the round d found it.
    std::vector<std::vector<std::ptrdiff_t>> trace;
    auto at = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return v[static_cast<std::size_t>(k + offset)]; };
    auto equal = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
        ++comparisons;
        return same(a_begin + static_cast<std::size_t>(x), b_begin + static_cast<std::size_t>(y));
    };

    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t d = 0; d <= max && found < 0; ++d) {
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            std::ptrdiff_t x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && comparisons < bounds.max_comparisons && equal(x, y)) ++x, ++y;
            if (comparisons >= bounds.max_comparisons) return std::nullopt;
            at(k) = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return std::nullopt;

    // Walk back from the end through the saved states, one run per snake
    // and per edit: O(d) runs, whatever the lengths.
    std::vector<EditRun> runs;
    std::ptrdiff_t x = n;
    std::ptrdiff_t y = m;
    auto record = [&](Edit edit, std::ptrdiff_t count) {
        runs.push_back({edit, a_begin + static_cast<std::size_t>(x), b_begin + static_cast<std::size_t>(y),
                        static_cast<std::size_t>(count)});
    };
    for (std::ptrdiff_t d = found; d >= 0; --d) {
        const std::vector<std::ptrdiff_t>& before = trace[static_cast<std::size_t>(d)];
        auto was = [&](std::ptrdiff_t k) { return before[static_cast<std::size_t>(k + d)]; };
        const std::ptrdiff_t k = x - y;
        std::ptrdiff_t previous_k = 0;
        if (d > 0) previous_k = (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
        const std::ptrdiff_t previous_x = d > 0 ? was(previous_k) : 0;
        const std::ptrdiff_t previous_y = previous_x - previous_k;
        const std::ptrdiff_t snake = std::min(x - previous_x, y - previous_y);
        if (snake > 0) {
            x -= snake, y -= snake;
            record(Edit::Keep, snake);
        }
        if (d == 0) break;
        if (x == previous_x) {
            --y;
            record(Edit::Add, 1);
        } else {
            --x;
            record(Edit::Remove, 1);
        }
    }
    return runs;
}

}  // namespace

EditScript edit_script(std::size_t old_count, std::size_t new_count, const LinesEqual& same,
                       const EditBounds& bounds) {
    std::size_t head = 0;
    while (head < old_count && head < new_count && same(head, head)) ++head;
    std::size_t tail = 0;
    while (tail < old_count - head && tail < new_count - head && same(old_count - 1 - tail, new_count - 1 - tail)) {
        ++tail;
    }
    const std::size_t old_end = old_count - tail;
    const std::size_t new_end = new_count - tail;

    EditScript script;
    ScriptBuilder builder;
    builder.add(Edit::Keep, 0, 0, head);
    std::size_t comparisons = 0;
    auto middle = shortest_edit(head, static_cast<std::ptrdiff_t>(old_end - head), head,
                                static_cast<std::ptrdiff_t>(new_end - head), same, bounds, comparisons);
    if (middle) {
        for (auto run = middle->rbegin(); run != middle->rend(); ++run) {
            builder.add(run->edit, run->old_line, run->new_line, run->count);
        }
    } else {
        // Past the bound, lines are paired by their place: an equal pair at
        // the same offset is kept, each stretch of unequal pairs is removed
        // and added, and the longer side's rest removed or added.
        script.bounded = true;
        const std::size_t common = std::min(old_end, new_end) - head;
        std::size_t offset = 0;
        while (offset < common) {
            std::size_t end = offset;
            while (end < common && same(head + end, head + end)) ++end;
            builder.add(Edit::Keep, head + offset, head + offset, end - offset);
            offset = end;
            while (end < common && !same(head + end, head + end)) ++end;
            builder.add(Edit::Remove, head + offset, head + offset, end - offset);
            builder.add(Edit::Add, head + end, head + offset, end - offset);
            offset = end;
        }
        builder.add(Edit::Remove, head + common, new_end, old_end - head - common);
        builder.add(Edit::Add, old_end, head + common, new_end - head - common);
    }
    builder.add(Edit::Keep, old_end, new_end, tail);
    script.runs = builder.take();
    return script;
}

}  // namespace golden::suite
