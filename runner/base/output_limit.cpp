// The head-and-tail view of long streams and the limit that sizes it.
#include "runner/base/output_limit.hpp"

#include <limits>

#include "runner/base/decimal_number.hpp"
#include "runner/base/lossy_text.hpp"

namespace golden {

namespace {

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// `at` moved back to the start of the character it falls in, when that start
// is at most three bytes back (ill-formed bytes count as characters of their own).
std::size_t character_start_before(std::string_view bytes, std::size_t at) {
    std::size_t start = at;
    for (int stepped = 0; start > 0 && start < bytes.size() && stepped < 3 && is_continuation_byte(bytes[start]);
         ++stepped) {
        --start;
    }
    return start < bytes.size() && is_continuation_byte(bytes[start]) ? at : start;
}

// `at` moved forward past the continuation bytes of the character it falls in.
std::size_t character_start_after(std::string_view bytes, std::size_t at) {
    std::size_t start = at;
    for (int stepped = 0; start < bytes.size() && stepped < 3 && is_continuation_byte(bytes[start]); ++stepped) {
        ++start;
    }
    return start;
}

}  // namespace

Result<std::size_t, std::string> parse_output_limit(std::optional<std::string_view> value) {
    if (!value || value->empty()) return kDefaultOutputLimit;
    auto bytes = parse_decimal(*value);
    if (!bytes.ok() || bytes.value() == 0 || bytes.value() > std::numeric_limits<std::size_t>::max()) {
        return Err{std::string(kOutputLimitVariable) + " is `" + std::string(*value) +
                   "`, should be a positive integer (bytes shown of each output stream)."};
    }
    return static_cast<std::size_t>(bytes.value());
}

namespace {

// Each thread sees only the limit of the case it runs.
thread_local std::optional<std::size_t> case_output_limit;

}  // namespace

std::size_t output_limit() { return case_output_limit.value_or(kDefaultOutputLimit); }

OutputLimitScope::OutputLimitScope(std::size_t limit) : previous_(case_output_limit) { case_output_limit = limit; }

OutputLimitScope::~OutputLimitScope() { case_output_limit = previous_; }

Excerpt excerpt_of(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit) return Excerpt{bytes, 0, {}};
    const std::size_t head_end = character_start_before(bytes, limit / 2);
    const std::size_t tail_start = character_start_after(bytes, bytes.size() - (limit - limit / 2));
    return Excerpt{bytes.substr(0, head_end), tail_start - head_end, bytes.substr(tail_start)};
}

std::string left_out_text(std::size_t count) {
    return "[... " + std::to_string(count) + (count == 1 ? " byte" : " bytes") + " left out ...]";
}

namespace {

// Head, the count on a line of its own, tail.
std::string joined(std::string head, std::size_t left_out, std::string_view tail) {
    if (!head.empty() && head.back() != '\n') head += '\n';
    head += left_out_text(left_out);
    head += '\n';
    head += tail;
    return head;
}

}  // namespace

std::string shown_text(std::string_view bytes, std::size_t limit) {
    const Excerpt excerpt = excerpt_of(bytes, limit);
    if (excerpt.left_out == 0) return lossy_text(bytes);
    return joined(lossy_text(excerpt.head), excerpt.left_out, lossy_text(excerpt.tail));
}

BoundedText::BoundedText(std::size_t limit) : head_budget_(limit / 2), tail_budget_(limit - limit / 2) {}

void BoundedText::append(std::string_view piece) {
    if (!head_closed_) {
        const std::size_t room = head_budget_ - head_.size();
        if (piece.size() <= room) {
            head_.append(piece);
            return;
        }
        const std::size_t taken = character_start_before(piece, room);
        head_.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
        head_closed_ = true;
    }
    if (piece.empty()) return;
    tail_.emplace_back(piece);
    tail_size_ += piece.size();
    drop_excess();
}

// Drops the oldest tail bytes beyond its budget, never leaving the tail
// starting inside a character.
void BoundedText::drop_excess() {
    while (tail_size_ > tail_budget_) {
        std::string& front = tail_.front();
        const std::size_t excess = tail_size_ - tail_budget_;
        if (front.size() <= excess) {
            tail_size_ -= front.size();
            left_out_ += front.size();
            tail_.pop_front();
            continue;
        }
        const std::size_t dropped = character_start_after(front, excess);
        front.erase(0, dropped);
        tail_size_ -= dropped;
        left_out_ += dropped;
        if (front.empty()) tail_.pop_front();
    }
}

std::string BoundedText::take() {
    std::string tail;
    tail.reserve(tail_size_);
    for (const std::string& piece : tail_) tail += piece;
    tail_.clear();
    tail_size_ = 0;
    if (left_out_ == 0) return std::move(head_) + tail;
    return joined(std::move(head_), left_out_, tail);
}

}  // namespace golden
