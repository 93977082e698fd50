// The diff: lines compared with the greedy algorithm of Myers ("An O(ND)
// Difference Algorithm and Its Variations", 1986) after the common head and
// tail are set aside, then grouped into hunks with their context.
#include "golden/unified_diff.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "runner/base/lossy_text.hpp"
#include "runner/base/output_limit.hpp"

namespace golden::suite {

namespace {

constexpr std::size_t kContext = 3;
// Beyond this many differing lines the middle is shown as removed whole and
// added whole, which keeps the work and memory of the search bounded.
constexpr std::ptrdiff_t kMaxEdits = 1000;

// Each line keeps its line feed, so that a missing final line feed is a difference.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

enum class Edit { Keep, Remove, Add };

struct Step {
    Edit edit;
    std::size_t old_line;  // index into the old lines (Keep, Remove)
    std::size_t new_line;  // index into the new lines (Keep, Add)
};

using Lines = std::vector<std::string_view>;

// The shortest edit script of a[a_begin, a_end) into b[b_begin, b_end), in
// order; nothing when it would take more than kMaxEdits edits.
std::optional<std::vector<Step>> shortest_edit(const Lines& a, std::size_t a_begin, std::size_t a_end, const Lines& b,
                                               std::size_t b_begin, std::size_t b_end) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(a_end - a_begin);
    const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(b_end - b_begin);
    const std::ptrdiff_t max = std::min(n + m, kMaxEdits);
    // v[k + offset]: the furthest x on diagonal k (k = x - y) after d edits.
    const std::ptrdiff_t offset = max + 1;
    std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * max + 3), 0);
    // trace[d]: v on the diagonals -d..d as the round d found it.
    std::vector<std::vector<std::ptrdiff_t>> trace;
    auto at = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return v[static_cast<std::size_t>(k + offset)]; };
    auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
        return a[a_begin + static_cast<std::size_t>(x)] == b[b_begin + static_cast<std::size_t>(y)];
    };

    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t d = 0; d <= max && found < 0; ++d) {
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            std::ptrdiff_t x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && same(x, y)) ++x, ++y;
            at(k) = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return std::nullopt;

    // Walk back from the end through the saved states.
    std::vector<Step> steps;
    std::ptrdiff_t x = n;
    std::ptrdiff_t y = m;
    auto record = [&](Edit edit) {
        steps.push_back({edit, a_begin + static_cast<std::size_t>(x), b_begin + static_cast<std::size_t>(y)});
    };
    for (std::ptrdiff_t d = found; d >= 0; --d) {
        const std::vector<std::ptrdiff_t>& before = trace[static_cast<std::size_t>(d)];
        auto was = [&](std::ptrdiff_t k) { return before[static_cast<std::size_t>(k + d)]; };
        const std::ptrdiff_t k = x - y;
        std::ptrdiff_t previous_k = 0;
        if (d > 0) previous_k = (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
        const std::ptrdiff_t previous_x = d > 0 ? was(previous_k) : 0;
        const std::ptrdiff_t previous_y = previous_x - previous_k;
        while (x > previous_x && y > previous_y) {
            --x, --y;
            record(Edit::Keep);
        }
        if (d == 0) break;
        if (x == previous_x) {
            --y;
            record(Edit::Add);
        } else {
            --x;
            record(Edit::Remove);
        }
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

std::vector<Step> edit_script(const Lines& a, const Lines& b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    std::vector<Step> steps;
    for (std::size_t i = 0; i < head; ++i) steps.push_back({Edit::Keep, i, i});
    auto middle = shortest_edit(a, head, a.size() - tail, b, head, b.size() - tail);
    if (middle) {
        steps.insert(steps.end(), middle->begin(), middle->end());
    } else {
        for (std::size_t i = head; i < a.size() - tail; ++i) steps.push_back({Edit::Remove, i, head});
        for (std::size_t j = head; j < b.size() - tail; ++j) steps.push_back({Edit::Add, a.size() - tail, j});
    }
    for (std::size_t i = 0; i < tail; ++i) {
        steps.push_back({Edit::Keep, a.size() - tail + i, b.size() - tail + i});
    }
    return steps;
}

// "start,count" as diff writes it: the count is left out when it is 1, and
// an empty range names the line before it.
std::string range_text(std::size_t first, std::size_t count) {
    std::size_t start = count == 0 ? first : first + 1;
    if (count == 1) return std::to_string(start);
    return std::to_string(start) + "," + std::to_string(count);
}

class DiffWriter {
public:
    DiffWriter(const DiffColours& colours, std::size_t limit) : colours_(colours), out_(limit) {}

    void line(char mark, std::string_view text) {
        const std::string& colour = mark == '-' ? colours_.removed : mark == '+' ? colours_.added : empty_;
        bool has_feed = !text.empty() && text.back() == '\n';
        if (has_feed) text.remove_suffix(1);
        bool has_return = has_feed && !text.empty() && text.back() == '\r';
        if (has_return) text.remove_suffix(1);
        std::string shown = std::string(1, mark) + lossy_text(text) + (has_return ? "\u240D" : "");
        out_.append(colour.empty() ? shown : colour + shown + colours_.reset);
        out_.append("\n");
        if (!has_feed) out_.append("\\ No newline at end of file\n");
    }

    void hunk_header(std::string text) {
        out_.append(colours_.hunk.empty() ? text : colours_.hunk + text + colours_.reset);
        out_.append("\n");
    }

    void plain(std::string_view text) { out_.append(text); }

    std::string take() { return out_.take(); }

private:
    const DiffColours& colours_;
    const std::string empty_;
    BoundedText out_;
};

}  // namespace

std::string unified_diff(std::string_view old_text, std::string_view new_text, std::string_view old_name,
                         std::string_view new_name, const DiffColours& colours, std::size_t limit) {
    if (old_text == new_text) return {};
    const Lines a = split_lines(old_text);
    const Lines b = split_lines(new_text);
    const std::vector<Step> steps = edit_script(a, b);

    DiffWriter writer(colours, limit);
    writer.plain("--- " + std::string(old_name) + "\n");
    writer.plain("+++ " + std::string(new_name) + "\n");
    std::size_t i = 0;
    while (i < steps.size()) {
        if (steps[i].edit == Edit::Keep) {
            ++i;
            continue;
        }
        // A hunk: the change at i with up to kContext kept lines before it,
        // extended while the next change is close enough to share context.
        std::size_t begin = i - std::min(i, kContext);
        while (begin < i && steps[begin].edit != Edit::Keep) ++begin;
        std::size_t end = i;
        while (true) {
            while (end < steps.size() && steps[end].edit != Edit::Keep) ++end;
            std::size_t kept = 0;
            while (end + kept < steps.size() && steps[end + kept].edit == Edit::Keep) ++kept;
            if (end + kept < steps.size() && kept <= 2 * kContext) {
                end += kept;
                continue;
            }
            end += std::min(kept, kContext);
            break;
        }
        std::size_t old_count = 0;
        std::size_t new_count = 0;
        for (std::size_t s = begin; s < end; ++s) {
            if (steps[s].edit != Edit::Add) ++old_count;
            if (steps[s].edit != Edit::Remove) ++new_count;
        }
        writer.hunk_header("@@ -" + range_text(steps[begin].old_line, old_count) + " +" +
                           range_text(steps[begin].new_line, new_count) + " @@");
        for (std::size_t s = begin; s < end; ++s) {
            const Step& step = steps[s];
            if (step.edit == Edit::Keep)
                writer.line(' ', a[step.old_line]);
            else if (step.edit == Edit::Remove)
                writer.line('-', a[step.old_line]);
            else
                writer.line('+', b[step.new_line]);
        }
        i = end;
    }
    return writer.take();
}

}  // namespace golden::suite
