// The notes of each thread, innermost first, linked through the notes
// themselves: they live on the case body's stack, so they die in the reverse
// order of their making.
#include "runner/cases/failure_note.hpp"

#include <vector>

#include "runner/capture/output_capture.hpp"

namespace golden {

namespace {

thread_local FailureNote* innermost_note = nullptr;
thread_local bool writing_notes = false;

}  // namespace

FailureNote::FailureNote(std::function<std::string()> text) : text_(std::move(text)), older_(innermost_note) {
    innermost_note = this;
}

FailureNote::~FailureNote() { innermost_note = older_; }

bool making_failure_note() { return writing_notes; }

void write_failure_notes() {
    // A check that fails while a note's text is made must not start over.
    if (writing_notes || innermost_note == nullptr) return;
    writing_notes = true;
    std::vector<FailureNote*> notes;
    for (FailureNote* note = innermost_note; note != nullptr; note = note->older_) notes.push_back(note);
    for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
        try {
            print_stderr((*note)->text_());
        } catch (...) {
        }
    }
    writing_notes = false;
}

}  // namespace golden
