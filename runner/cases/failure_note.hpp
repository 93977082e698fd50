// FailureNote: text that a case body wants shown when one of its checks
// fails, such as what the program under test did. While a note lives, a check
// that fails on the same thread writes the note's text, made at that moment,
// just before its failure report (into the case's captured output when the
// runner captures it). Notes nest; the oldest is written first.
#pragma once

#include <functional>
#include <string>

namespace golden {

class FailureNote {
public:
    // `text` is called only when a check fails while the note lives.
    explicit FailureNote(std::function<std::string()> text);
    ~FailureNote();
    FailureNote(const FailureNote&) = delete;
    FailureNote& operator=(const FailureNote&) = delete;

private:
    friend void write_failure_notes();

    std::function<std::string()> text_;
    FailureNote* older_;
};

// Called by a failing check before it writes its report: writes the texts of
// this thread's live notes. A note whose text fails or throws is left out.
void write_failure_notes();

// Whether this thread is making a note's text right now; a check that fails
// then only ends that note, without a report of its own.
bool making_failure_note();

}  // namespace golden
