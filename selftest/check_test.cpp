// The check primitives: their messages, value renderings and the failure
// report they write into the calling thread's captured output.
#include "runner/cases/check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <thread>

#include "runner/values/io_error.hpp"
#include "runner/capture/failure_report.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/capture/thread_identity.hpp"

namespace golden {
namespace {

// Runs `body` with this thread's output captured; answers the failure's
// message (empty when nothing failed) and the captured report.
template <class Body>
std::pair<std::string, std::string> failure_of(Body body) {
    // Held by shared pointer so that the contents can still be read once the route is gone. The
    // route belongs to the calling thread, so the body has to fail on this same thread for its
    // report to be found here.
    auto buffer = std::make_shared<CaptureBuffer>();
    set_thread_route(buffer);
    std::string message;
    try {
        body();
    } catch (const CheckFailure& failure) {
        message = failure.message;
    }
    // Reached after a caught failure as well as after a normal return, so the caller's later
    // output is no longer captured.
    set_thread_route(nullptr);
    return {message, buffer->contents()};
}

TEST(Checks, MessagesAndValueRenderings) {
    struct Row {
        std::string expected;
        std::function<void()> body;
    };
    // The bodies are stored as functions so that each throws inside failure_of and not while the
    // table is built. The first argument of check_eq is shown as left, and a context follows
    // "failed: " when one is given. Bytes appear as decimal numbers in brackets, so Bytes{104,
    // 105} becomes [104, 105] and an empty value becomes [].
    const Row rows[] = {
        {"assertion `left == right` failed: exit code mismatch for setup\n  left: 1\n right: 0",
         [] { check_eq(1, 0, "exit code mismatch for setup"); }},
        {"assertion `left == right` failed\n  left: -5\n right: 7", [] { check_eq(-5, 7); }},
        {"assertion `left == right` failed\n  left: [104, 105]\n right: []",
         [] { check_eq(Bytes{104, 105}, Bytes{}); }},
        {"list_empty stderr should contain the LIST-05 hint, got: line one\nline two",
         [] { check(false, "list_empty stderr should contain the LIST-05 hint, got: line one\nline two"); }},
        {"deliver stderr should contain 'SENT:recvr', got: NO_PERCH:recvr",
         [] {
             std::string errors = "NO_PERCH:recvr";
             check(false, [&] { return "deliver stderr should contain 'SENT:recvr', got: " + errors; });
         }},
        {"assertion failed: home.path().join(\".zeb/veskery/testid/ready\").exists()",
         [] { check_condition(false, "home.path().join(\".zeb/veskery/testid/ready\").exists()"); }},
        {"assertion failed: 1 + 1 == 3", [] { GOLDEN_CHECK(1 + 1 == 3); }},
        {"failed to run vesk.sh list: NotFound (os error 2): \"No such file or directory\"",
         [] { check_ok(IoResult<int>(Err{IoError::from_errno(2)}), "failed to run vesk.sh list"); }},
        {std::string(kErrorUsedAsValue) + ": PermissionDenied (os error 13): \"Permission denied\"",
         [] { check_ok(IoResult<int>(Err{IoError::from_errno(13)})); }},
        {"failed to write settings.json: NotFound (os error 2): \"No such file or directory\"",
         [] { check_ok(IoStatus(IoError::from_errno(2)), "failed to write settings.json"); }},
        {std::string(kErrorUsedAsValue) + ": PermissionDenied (os error 13): \"Permission denied\"",
         [] { check_ok(IoStatus(IoError::from_errno(13))); }},
    };
    for (const Row& row : rows) EXPECT_EQ(failure_of(row.body).first, row.expected);
}

TEST(Checks, PassingChecksYieldValuesAndWriteNothing) {
    // Shows that a message passed as a callable is built on failure alone: the flag would turn
    // true if a passing check called it.
    bool message_built = false;
    auto [message, report] = failure_of([&] {
        check_eq(3, 3, "same");
        check(true, "fine");
        check(true, [&] {
            message_built = true;
            return std::string("never shown");
        });
        GOLDEN_CHECK(2 > 1);
        // A successful check_ok hands on the value it unwraps, so it can be used directly in an
        // expression.
        EXPECT_EQ(check_ok(IoResult<int>(42), "context"), 42);
        check_ok(IoStatus(), "context");
        check_ok(IoStatus());
    });
    EXPECT_EQ(message, "");
    EXPECT_EQ(report, "");
    EXPECT_FALSE(message_built);
}

TEST(FailureReport, HeaderNamesThreadIdAndPositionThenTheMessage) {
    std::string report;
    std::uint64_t os_id = 0;
    // A thread of its own gives the report a known name without renaming the thread that runs the
    // tests. The system id has to be taken inside the worker, since outside it would be that of
    // another thread.
    std::thread worker([&] {
        set_current_thread_name("golden_setup");
        os_id = current_thread_os_id();
        report = failure_of([] { check_eq(1, 0, "exit code mismatch for setup"); }).second;
        clear_current_thread_name();
    });
    // Both results are written by the worker through references; joining first makes them complete
    // and safe to read here.
    worker.join();
    // Line and column are matched as digits, so edits to this file do not break the test. The
    // closing [\s\S]* accepts whatever follows the message, line breaks included, which a plain
    // dot would not match.
    std::regex header("\nthread 'golden_setup' \\(" + std::to_string(os_id) +
                      "\\) panicked at selftest/check_test\\.cpp:\\d+:\\d+:\n"
                      "assertion `left == right` failed: exit code mismatch for setup\n  left: 1\n right: 0\n[\\s\\S]*");
    EXPECT_TRUE(std::regex_match(report, header)) << report;
}

TEST(FailureReport, UnnamedThreadsAndLongMessagesAreReportedWhole) {
    std::string long_message(2000, 'x');
    std::string report;
    std::thread worker([&] { report = failure_of([&] { check(false, long_message); }).second; });
    worker.join();
    EXPECT_TRUE(report.starts_with("\nthread '<unnamed>' (")) << report.substr(0, 60);
    // The colon and line break tie the text to the end of the header, and the line break after it
    // shows that none of the 2000 characters was cut off.
    EXPECT_NE(report.find(":\n" + long_message + "\n"), std::string::npos);
}

TEST(FailureReport, BacktraceModeFromTheEnvironment) {
    struct Row {
        std::optional<std::string> value;
        BacktraceMode mode;
    };
    // No value means the variable is not set, which differs from set but empty: the first gives
    // Off, the second Short. Values are compared as exact text, so "FULL" is not "full" and "00"
    // is not "0"; both fall to Short.
    const Row rows[] = {
        {std::nullopt, BacktraceMode::Off}, {"0", BacktraceMode::Off},      {"full", BacktraceMode::Full},
        {"1", BacktraceMode::Short},        {"", BacktraceMode::Short},     {"FULL", BacktraceMode::Short},
        {"00", BacktraceMode::Short},
    };
    for (const Row& row : rows) {
        Environment environment;
        // A decoy whose name merely begins like the real one. Were it matched by prefix, the unset
        // row would come out as Full instead of Off.
        environment.set("TEST_BACKTRACE_OTHER", "full");
        if (row.value) environment.set("TEST_BACKTRACE", *row.value);
        EXPECT_EQ(backtrace_mode_from(environment), row.mode) << row.value.value_or("<unset>");
    }
}

}  // namespace
}  // namespace golden
