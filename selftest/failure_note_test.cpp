// Failure notes: written before the report of a failing check on their own
// thread, oldest first, only while they live, and never by a passing check.
#include "runner/cases/failure_note.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "runner/capture/output_capture.hpp"
#include "runner/cases/check.hpp"

namespace golden {
namespace {

// What `body` wrote on this thread, its output captured.
template <class Body>
std::string captured_by(Body body) {
    // The route belongs to the calling thread, so output of other threads does not reach this
    // buffer. A failed check leaves the body by throwing CheckFailure, which is swallowed here so
    // that the text written before it can be returned. The route is cleared at the end, not put
    // back to an earlier one, so calls must not nest on one thread.
    auto buffer = std::make_shared<CaptureBuffer>();
    set_thread_route(buffer);
    try {
        body();
    } catch (const CheckFailure&) {
    }
    set_thread_route(nullptr);
    return buffer->contents();
}

TEST(FailureNotes, AreWrittenOldestFirstJustBeforeTheReport) {
    std::string output = captured_by([] {
        FailureNote outer([] { return std::string("outer note\n"); });
        FailureNote inner([] { return std::string("inner note\n"); });
        check(false, "the check's message");
    });
    // The blank line after the notes belongs to the report, which starts with it.
    ASSERT_TRUE(output.starts_with("outer note\ninner note\n\nthread '")) << output;
    EXPECT_NE(output.find("\nthe check's message\n"), std::string::npos) << output;
}

TEST(FailureNotes, TheTextIsMadeWhenTheCheckFails) {
    std::string output = captured_by([] {
        std::string state = "before";
        // Captures by reference, so a text made when the note was created would say `before`. The
        // string is declared first and so outlives the note.
        FailureNote note([&] { return "state: " + state + "\n"; });
        state = "after";
        check(false, "failed");
    });
    EXPECT_TRUE(output.starts_with("state: after\n")) << output;
}

TEST(FailureNotes, PassingChecksAndEndedNotesWriteNothing) {
    std::string output = captured_by([] {
        {
            // This note sees a passing check while it lives and a failing one after it has ended;
            // neither may write it.
            FailureNote gone([] { return std::string("gone\n"); });
            check(true, "passes");
        }
        check(false, "failed");
    });
    EXPECT_EQ(output.find("gone"), std::string::npos) << output;
    EXPECT_TRUE(output.starts_with("\nthread '")) << output;
}

TEST(FailureNotes, ANoteOfAnotherThreadIsNotWritten) {
    std::string output = captured_by([] {
        FailureNote mine([] { return std::string("mine\n"); });
        std::string other_output;
        // The inner capture sets its own route on the new thread. Joining comes first, so
        // other_output is complete when it is read.
        std::thread other([&] { other_output = captured_by([] { check(false, "other thread failed"); }); });
        other.join();
        EXPECT_EQ(other_output.find("mine"), std::string::npos) << other_output;
    });
    // No check failed on this thread, so its note stayed silent as well.
    EXPECT_EQ(output, "");
}

TEST(FailureNotes, ANoteWhoseTextFailsIsLeftOutAndTheReportStillFollows) {
    std::string output = captured_by([] {
        // One note fails by a check and the next by an ordinary exception. Both are older than
        // `fine`, so they are tried first, and its text shows that the remaining notes are still
        // written.
        FailureNote failing([]() -> std::string {
            check(false, "inside the note");
            return "never\n";
        });
        FailureNote throwing([]() -> std::string { throw std::runtime_error("no text"); });
        FailureNote fine([] { return std::string("fine\n"); });
        check(false, "the real failure");
    });
    EXPECT_EQ(output.find("never"), std::string::npos) << output;
    EXPECT_EQ(output.find("inside the note"), std::string::npos) << output;
    EXPECT_TRUE(output.starts_with("fine\n\nthread '")) << output;
    EXPECT_NE(output.find("\nthe real failure\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace golden
