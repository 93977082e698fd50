// The diff: lines compared as bytes by the edit script (golden/edit_script),
// then grouped into hunks with their context.
#include "golden/unified_diff.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "golden/edit_script.hpp"
#include "golden/line_index.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/base/output_limit.hpp"

namespace golden::suite {

namespace {

constexpr std::size_t kContext = 3;

// The edit script of the lines (each with its line feed, so that a missing
// final line feed is a difference) compared as bytes, one edit a line: a
// byte a line, however long the texts.
std::vector<Edit> edit_steps(const LineIndex& a, const LineIndex& b) {
    const EditScript script =
        edit_script(a.size(), b.size(), [&](std::size_t i, std::size_t j) { return a.with_feed(i) == b.with_feed(j); });
    std::vector<Edit> steps;
    for (const EditRun& run : script.runs) steps.insert(steps.end(), run.count, run.edit);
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
    const LineIndex a(old_text);
    const LineIndex b(new_text);
    const std::vector<Edit> steps = edit_steps(a, b);

    DiffWriter writer(colours, limit);
    writer.plain("--- " + std::string(old_name) + "\n");
    writer.plain("+++ " + std::string(new_name) + "\n");
    // The lines before step `at`, moved forward only as the hunks go.
    std::size_t at = 0;
    std::size_t old_line = 0;
    std::size_t new_line = 0;
    auto advance_to = [&](std::size_t step) {
        for (; at < step; ++at) {
            if (steps[at] != Edit::Add) ++old_line;
            if (steps[at] != Edit::Remove) ++new_line;
        }
    };
    std::size_t i = 0;
    while (i < steps.size()) {
        if (steps[i] == Edit::Keep) {
            ++i;
            continue;
        }
        // A hunk: the change at i with up to kContext kept lines before it,
        // extended while the next change is close enough to share context.
        std::size_t begin = i - std::min(i, kContext);
        while (begin < i && steps[begin] != Edit::Keep) ++begin;
        std::size_t end = i;
        while (true) {
            while (end < steps.size() && steps[end] != Edit::Keep) ++end;
            std::size_t kept = 0;
            while (end + kept < steps.size() && steps[end + kept] == Edit::Keep) ++kept;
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
            if (steps[s] != Edit::Add) ++old_count;
            if (steps[s] != Edit::Remove) ++new_count;
        }
        advance_to(begin);
        writer.hunk_header("@@ -" + range_text(old_line, old_count) + " +" + range_text(new_line, new_count) + " @@");
        for (std::size_t s = begin; s < end; ++s) {
            if (steps[s] == Edit::Keep)
                writer.line(' ', a.with_feed(old_line));
            else if (steps[s] == Edit::Remove)
                writer.line('-', a.with_feed(old_line));
            else
                writer.line('+', b.with_feed(new_line));
            advance_to(s + 1);
        }
        i = end;
    }
    return writer.take();
}

}  // namespace golden::suite
