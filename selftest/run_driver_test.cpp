// The run driver over small synthetic case tables, observed through a
// formatter that records every call.
#include "runner/execution/run_driver.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "runner/cases/bencher.hpp"
#include "runner/cases/check.hpp"
#include "runner/execution/classify_outcome.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/capture/route_inheritance.hpp"
#include "runner/execution/run_summary.hpp"
#include "runner/cases/output_colours.hpp"
#include "runner/capture/thread_identity.hpp"
#include "runner/platform/cancellation.hpp"
#include "selftest/case_table_fixture.hpp"
#include "selftest/support/allocation_failures.hpp"

namespace golden {
namespace {

using namespace std::chrono_literals;

// Every override answers with success, so a run over this formatter goes as far as the driver
// takes it. The listing calls leave no trace; the run calls append one short string each, which
// lets a test compare the exact sequence with a literal list. The vectors have no lock, so the
// class relies on the driver reporting from one thread at a time.
class RecordingFormatter : public ReportFormatter {
public:
    IoStatus begin_listing() override { return {}; }
    IoStatus report_listed_case(const CaseDescriptor&, std::string_view) override { return {}; }
    IoStatus end_listing(const ListingCounts&) override { return {}; }
    IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t>) override {
        calls.push_back("run_start " + std::to_string(count));
        return {};
    }
    IoStatus report_case_start(const MarkedDescriptor& desc) override {
        calls.push_back("start " + desc.name());
        return {};
    }
    IoStatus report_case_timeout(const MarkedDescriptor& desc) override {
        calls.push_back("timeout " + desc.name());
        return {};
    }
    IoStatus report_case_result(const CompletedCase& completed) override {
        // The entry is the name followed by the kind's word, as in "result b_fail failed". Output,
        // message and timing are left out of it because they vary or are long; tests read them
        // from the stored copy instead.
        calls.push_back("result " + completed.desc.name() + " " + kind_word(completed.outcome.kind));
        results.push_back(completed);
        return {};
    }
    IoResult<bool> report_run_end(const RunSummary& summary) override {
        calls.push_back("run_end");
        final_summary = summary;
        // True stands for a successful run, the same meaning the tests expect of the value that
        // execute_run answers with.
        return summary.failed == 0;
    }

    static std::string kind_word(OutcomeKind kind) {
        // The switch has no default, so a compiler that checks enumerations can point out a kind
        // added later. The "?" below is reached just for a value outside the listed ones.
        switch (kind) {
            case OutcomeKind::Ok: return "ok";
            case OutcomeKind::Failed: return "failed";
            case OutcomeKind::FailedWithMessage: return "failed_with_message";
            case OutcomeKind::Ignored: return "ignored";
            case OutcomeKind::Bench: return "bench";
            case OutcomeKind::TimeLimitFailed: return "time_limit_failed";
        }
        return "?";
    }

    // Answers the first result with this name, so a table should not use a name twice if its
    // results are looked up here. A missing result throws, which fails the test with the name in
    // the message. The reference points into results and lasts until that vector grows or the
    // formatter is destroyed.
    const CompletedCase& result_of(const std::string& name) const {
        for (const auto& r : results)
            if (r.desc.name() == name) return r;
        throw std::runtime_error("no result for " + name);
    }

    std::vector<std::string> calls;
    std::vector<CompletedCase> results;
    RunSummary final_summary;
};

// The descriptors of two calls differ just in name and function; position and kind are fixed, and
// the remaining fields keep their defaults. Tests that need another kind, source path or expected
// failure change the returned descriptor. The Unit kind matters where time limits are enforced,
// since the limit depends on it.
CaseDescriptor make_case(std::string name, CaseFunction fn) {
    CaseDescriptor desc;
    desc.name = std::move(name);
    desc.source_path = "selftest/run_driver_test.cpp";
    desc.start_line = 1;
    desc.start_col = 1;
    desc.kind = CaseKind::Unit;
    desc.case_fn = fn;
    return desc;
}

// A case passes by returning nullopt and fails by returning a text.
FailureText passes() { return std::nullopt; }
// The returned nullopt by itself would be a pass, so the failure has to come from the check.
FailureText fails_check() {
    check(false, "this case fails");
    return std::nullopt;
}
// The other way to fail, without check or an exception. The serial test expects it to be reported
// as Failed, just like a failed check.
FailureText returns_failure() { return std::string("returned failure"); }

// Atomic because cases may run on other threads than the test's. It is shared by several tests, so
// each one that reads it sets it to 0 before its run.
std::atomic<int> ran_counter{0};
FailureText counts_run() {
    ++ran_counter;
    return std::nullopt;
}

FailureText prints_everywhere() {
    std::cout << "cout line\n";
    print_stdout("facility line\n");
    // The helper is joined before the next write, so the four lines have one possible order and
    // the test can compare the output as a whole.
    auto helper = start_routed_thread([] { std::cerr << "from helper thread\n"; });
    helper.join();
    std::cerr << "after helper\n";
    check(false, "then fails");
    return std::nullopt;
}

FailureText sleeps_300ms() {
    std::this_thread::sleep_for(300ms);
    return std::nullopt;
}

// An int carries no what() text, so the report can say no more than its type; the runtime_error
// below offers both a type and a message.
FailureText throws_int() { throw 42; }
FailureText throws_runtime_error() { throw std::runtime_error("boom"); }

// make_case gives this the Unit kind like any other case, so the Bencher parameter is the one
// thing that sets a benchmark apart in these tables.
FailureText measured_bench(Bencher& bencher) {
    bencher.iter([] { return 1 + 1; });
    return std::nullopt;
}

// By default cases run one at a time and the slow-case warning comes after 60 s, far beyond the
// longest sleep in these cases, so no timeout call appears unless a test shortens it. The two
// empty settings are the error callback and the colours.
Result<bool, RunError> run(const RunOptions& options, const std::vector<CaseDescriptor>& table,
                           RecordingFormatter& formatter, std::size_t concurrency = 1,
                           Nanoseconds warning_after = std::chrono::seconds(60)) {
    return execute_run(options, table, formatter, RunSettings{concurrency, warning_after, {}, {}});
}

TEST(RunDriver, SerialRunReportsEveryCaseInOrderAndAnswersFailure) {
    std::vector<CaseDescriptor> table = {make_case("a_pass", passes), make_case("b_fail", fails_check),
                                         make_case("c_returned", returns_failure)};
    RecordingFormatter formatter;
    auto answer = run(RunOptions{}, table, formatter);
    ASSERT_TRUE(answer.ok());
    // Two levels are checked here: ok() says that the driver itself met no error, while the value
    // says whether the run succeeded. Two failing cases make the value false and leave ok() true.
    EXPECT_FALSE(answer.value());
    EXPECT_EQ(formatter.calls, (std::vector<std::string>{"run_start 3", "start a_pass", "result a_pass ok",
                                                         "start b_fail", "result b_fail failed", "start c_returned",
                                                         "result c_returned failed", "run_end"}));
    EXPECT_EQ(formatter.final_summary.passed, 1u);
    EXPECT_EQ(formatter.final_summary.failed, 2u);
    EXPECT_TRUE(formatter.final_summary.exec_time.has_value());
}

TEST(RunDriver, CapturesCaseOutputFromStreamsFacilityAndStartedThreadsInOrder) {
    std::vector<CaseDescriptor> table = {make_case("printer", prints_everywhere)};
    RecordingFormatter formatter;
    ASSERT_TRUE(run(RunOptions{}, table, formatter).ok());
    const std::string& output = formatter.result_of("printer").output;
    // The search stops at the newline in front of "thread '". The expected text still ends in the
    // newline after "after helper", so the one found must be a second newline: the failure report
    // begins with a blank line, and the cut drops it.
    EXPECT_EQ(output.substr(0, output.find("\nthread '")),
              "cout line\nfacility line\nfrom helper thread\nafter helper\n");
    // The failure report names the case's own thread.
    EXPECT_NE(output.find("\nthread 'printer' ("), std::string::npos);
    EXPECT_NE(output.find("then fails\n"), std::string::npos);
}

FailureText prints_from_plain_threads() {
    // These threads are started without start_routed_thread, so their output reaches the case's
    // capture by inheritance alone. The join, and the get() on the future below, finish one thread
    // before the next starts, which fixes the order of the two lines.
    std::thread plain([] { std::cout << "from std::thread\n"; });
    plain.join();
    std::async(std::launch::async, [] { print_stdout("from std::async\n"); }).get();
    return std::nullopt;
}

TEST(RunDriver, ThreadsACaseStartsAnyWayAreCapturedWhileInheritanceIsInstalled) {
    std::vector<CaseDescriptor> table = {make_case("plain_threads", prints_from_plain_threads)};
    RecordingFormatter formatter;
    {
        // The inheritance is in force for as long as this object lives, so it has to be created
        // before the run and outlast it. The inner scope ends it before the results are looked at.
        RouteInheritance inheritance;
        ASSERT_TRUE(run(RunOptions{}, table, formatter).ok());
    }
    EXPECT_EQ(formatter.result_of("plain_threads").output, "from std::thread\nfrom std::async\n");
}

TEST(RunDriver, WithoutCaptureNothingIsCollected) {
    std::vector<CaseDescriptor> table = {make_case("quiet", passes)};
    RunOptions options;
    options.no_capture = true;
    RecordingFormatter formatter;
    ASSERT_TRUE(run(options, table, formatter).ok());
    EXPECT_TRUE(formatter.result_of("quiet").output.empty());
}

TEST(RunDriver, ParallelRunWarnsOnceAboutASlowCaseBeforeItsResult) {
    std::vector<CaseDescriptor> table = {make_case("fast", passes), make_case("slow", sleeps_300ms)};
    RecordingFormatter formatter;
    // The warning is due after 50 ms and the slow case sleeps for 300 ms, so its deadline passes
    // about 250 ms before it can finish. Two cases may run at once.
    ASSERT_TRUE(run(RunOptions{}, table, formatter, 2, 50ms).ok());
    // Only the slow case is certain to outlive its deadline; on a loaded
    // machine the fast one may too, and is not looked at.
    std::size_t slow_timeouts = 0, timeout_at = 0, slow_result_at = 0;
    // Both positions start at 0. If either call were missing, timeout_at could not be less than
    // slow_result_at and the comparison after the loop would fail, so absence is caught as well as
    // wrong order.
    for (std::size_t i = 0; i < formatter.calls.size(); ++i) {
        if (formatter.calls[i] == "timeout slow") {
            ++slow_timeouts;
            timeout_at = i;
        }
        if (formatter.calls[i] == "result slow ok") slow_result_at = i;
    }
    EXPECT_EQ(slow_timeouts, 1u);
    EXPECT_LT(timeout_at, slow_result_at);
}

TEST(RunDriver, SerialRunNeverWarns) {
    std::vector<CaseDescriptor> table = {make_case("slow", sleeps_300ms)};
    RecordingFormatter formatter;
    // The case outlives the 10 ms deadline thirty times over, so the absence of a timeout call
    // comes from running serially and not from a case that was quick enough.
    ASSERT_TRUE(run(RunOptions{}, table, formatter, 1, 10ms).ok());
    for (const auto& call : formatter.calls) EXPECT_FALSE(call.starts_with("timeout")) << call;
}

TEST(RunDriver, FailFastStopsAfterTheFirstFailure) {
    std::vector<CaseDescriptor> table = {make_case("a_fail", fails_check), make_case("b_pass", passes),
                                         make_case("c_pass", passes)};
    RunOptions options;
    options.fail_fast = true;
    RecordingFormatter formatter;
    auto answer = run(options, table, formatter);
    ASSERT_TRUE(answer.ok());
    EXPECT_FALSE(answer.value());
    // The start call still announces all 3 cases, because the count is given before anything has
    // failed. The two passing cases get neither a start nor a result, yet the summary's total
    // stays 3.
    EXPECT_EQ(formatter.calls,
              (std::vector<std::string>{"run_start 3", "start a_fail", "result a_fail failed", "run_end"}));
    EXPECT_EQ(formatter.final_summary.total, 3u);
}

TEST(RunDriver, ParallelFailFastWaitsForAbandonedCasesBeforeReturning) {
    std::vector<CaseDescriptor> table = {make_case("a_fail", fails_check), make_case("b_slow", sleeps_300ms)};
    RunOptions options;
    options.fail_fast = true;
    RecordingFormatter formatter;
    auto answer = run(options, table, formatter, 2);
    ASSERT_TRUE(answer.ok());
    EXPECT_FALSE(answer.value());
    // Just a_fail's result is reported. b_slow is still in its 300 ms sleep when the failure comes
    // in, so it is abandoned: its result does not reach the formatter, and the run still closes
    // with run_end.
    EXPECT_EQ(formatter.results.size(), 1u);
    EXPECT_EQ(formatter.calls.back(), "run_end");
}

// Written on the case's thread and read from the error callback and the test, hence atomic. It is
// a global because the case is a plain function and can capture nothing.
std::atomic<bool> slow_case_finished{false};
FailureText sleeps_then_marks() {
    std::this_thread::sleep_for(1s);
    slow_case_finished = true;
    return std::nullopt;
}

// Fails to write the start of the case b_second, as a closed output would.
class FailingStartFormatter : public RecordingFormatter {
public:
    IoStatus report_case_start(const MarkedDescriptor& desc) override {
        // Just the second case's start fails; other starts go to the base class and are recorded.
        // By then a_slow, the first entry, has been started and is inside its 1 s sleep, which is
        // the state the test needs.
        if (desc.name() == "b_second") return IoError::from_errno(EPIPE);
        return RecordingFormatter::report_case_start(desc);
    }
};

TEST(RunDriver, AnOutputErrorIsToldBeforeWaitingForRunningCases) {
    // The flag outlives the test, so it is cleared here; a repeated run in the same process would
    // otherwise begin with true.
    slow_case_finished = false;
    std::vector<CaseDescriptor> table = {make_case("a_slow", sleeps_then_marks), make_case("b_second", passes)};
    FailingStartFormatter formatter;
    // slow_done_when_told starts as true, the failing value, so that a callback that is not called
    // cannot pass for one that came early.
    bool told = false, slow_done_when_told = true;
    // With a concurrency of 2, b_second's start is attempted while a_slow is running. The callback
    // takes its own snapshot of the flag, because by the time execute_run returns the flag is true
    // in any case.
    RunSettings settings{2, std::chrono::seconds(60), [&](const RunError& error) {
                             told = std::holds_alternative<IoError>(error);
                             slow_done_when_told = slow_case_finished.load();
                         },
                         {}};
    auto answer = execute_run(RunOptions{}, table, formatter, settings);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(std::get<IoError>(answer.error()).kind, IoErrorKind::BrokenPipe);
    EXPECT_TRUE(told);
    EXPECT_FALSE(slow_done_when_told);
    // The running case was still waited for before execute_run returned.
    EXPECT_TRUE(slow_case_finished.load());
}

// Cancels the run when it hears the run's start, as a signal arriving
// before the first case would.
class CancellingFormatter : public RecordingFormatter {
public:
    IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t> seed) override {
        // The cancellation comes before the base class records the call, so "run_start 2" is still
        // in the list while the run is already cancelled when the driver turns to its first case.
        platform::cancel_run();
        return RecordingFormatter::report_run_start(count, seed);
    }
};

TEST(RunDriver, ACancelledRunWithNothingRunningEndsAtOnce) {
    // A concurrency of 1 takes the serial path and 4 the parallel one; each has to notice the
    // cancellation on its own.
    for (std::size_t concurrency : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(concurrency);
        ran_counter = 0;
        std::vector<CaseDescriptor> table = {make_case("a", counts_run), make_case("b", counts_run)};
        CancellingFormatter formatter;
        // A run that waited for a result would never come back; the wait
        // here is bounded, and such a run is left behind as a failure.
        auto answer = std::make_shared<std::promise<Result<bool, RunError>>>();
        auto returned = answer->get_future();
        // The lambda copies the shared pointer, so the promise stays alive for the detached thread
        // even after this pass of the loop has left its scope.
        std::thread([answer, &table, &formatter, concurrency] {
            answer->set_value(run(RunOptions{}, table, formatter, concurrency));
        }).detach();
        // This must come before get(), which would block without any bound if the run did not
        // return.
        ASSERT_EQ(returned.wait_for(60s), std::future_status::ready) << "the cancelled run waits for nothing forever";
        auto result = returned.get();
        ASSERT_TRUE(result.ok());
        EXPECT_FALSE(result.value()) << "an interrupted run has not succeeded";
        EXPECT_EQ(ran_counter.load(), 0) << "no case starts after the cancellation";
        // There is no "run_end" entry: an interrupted run is not closed through report_run_end, so
        // the false answer checked above comes from the driver and not from the formatter's
        // verdict.
        EXPECT_EQ(formatter.calls, std::vector<std::string>{"run_start 2"});
        // The cancellation is state of the whole process. It has to be cleared by the end of the
        // run, or the second pass of this loop and later tests would start out cancelled.
        EXPECT_FALSE(platform::run_cancelled()) << "the next run starts uncancelled";
    }
}

// A plain global without a lock. The case writes it on its thread and the test reads it after
// execute_run has returned, so it relies on the case having ended by then.
OutputColours seen_colours;
FailureText records_its_colours() {
    seen_colours = output_colours();
    return std::nullopt;
}

TEST(RunDriver, CasesSeeTheColoursOfTheirRunAndNothingOutsideIt) {
    const OutputColours given{"<red>", "<green>", "<yellow>", "<cyan>", "<reset>"};
    for (std::size_t concurrency : {std::size_t{1}, std::size_t{2}}) {
        // Cleared for each pass, so that the second one cannot succeed on values left over from
        // the first.
        seen_colours = {};
        std::vector<CaseDescriptor> table = {make_case("colours", records_its_colours)};
        RecordingFormatter formatter;
        ASSERT_TRUE(execute_run(RunOptions{}, table, formatter, RunSettings{concurrency, 60s, {}, given}).ok());
        EXPECT_EQ(seen_colours.green, "<green>") << concurrency;
        EXPECT_EQ(seen_colours.reset, "<reset>") << concurrency;
    }
    EXPECT_FALSE(output_colours().on()) << "the test's own thread runs no case";
}

std::size_t seen_output_limit = 0;
FailureText records_its_output_limit() {
    seen_output_limit = output_limit();
    return std::nullopt;
}

// The limit is the run's setting, handed to each case on whatever thread
// runs it; the environment is not read for it.
TEST(RunDriver, CasesSeeTheOutputLimitOfTheirRunAndTheDefaultOutsideIt) {
    for (std::size_t concurrency : {std::size_t{1}, std::size_t{2}}) {
        seen_output_limit = 0;
        std::vector<CaseDescriptor> table = {make_case("limit", records_its_output_limit)};
        RecordingFormatter formatter;
        RunSettings settings{concurrency, 60s, {}, {}};
        // A value that differs from the 0 set above, so reading 7 back shows both that the case
        // ran and that it saw this run's setting.
        settings.output_limit = 7;
        ASSERT_TRUE(execute_run(RunOptions{}, table, formatter, settings).ok());
        EXPECT_EQ(seen_output_limit, 7u) << concurrency;
    }
    EXPECT_EQ(output_limit(), kDefaultOutputLimit) << "the test's own thread runs no case";
}

TEST(RunDriver, BenchWithoutTestsReportsOrdinaryCasesIgnoredWithoutRunningThem) {
    ran_counter = 0;
    std::vector<CaseDescriptor> table = {make_case("counted", counts_run), make_case("bench", measured_bench)};
    RunOptions options;
    options.bench = true;
    // With benchmarks on and tests off, an ordinary case still gets a result, of kind Ignored, but
    // its function is not called, so the counter stays 0. An ignored case is no failure, and the
    // run answers true.
    options.run_tests = false;
    RecordingFormatter formatter;
    auto answer = run(options, table, formatter, 2);
    ASSERT_TRUE(answer.ok());
    EXPECT_TRUE(answer.value());
    EXPECT_EQ(ran_counter.load(), 0);
    EXPECT_EQ(formatter.result_of("counted").outcome.kind, OutcomeKind::Ignored);
    const CompletedCase& bench = formatter.result_of("bench");
    EXPECT_EQ(bench.outcome.kind, OutcomeKind::Bench);
    EXPECT_GT(bench.outcome.bench.median, 0.0);
    EXPECT_LE(bench.outcome.bench.min, bench.outcome.bench.median);
    EXPECT_LE(bench.outcome.bench.median, bench.outcome.bench.max);
    EXPECT_FALSE(bench.exec_time.has_value());
    // Benchmarks run after every ordinary case.
    EXPECT_EQ(formatter.calls[formatter.calls.size() - 3], "start bench");
    EXPECT_EQ(formatter.final_summary.measured, 1u);
}

TEST(RunDriver, BenchmarkWithoutBenchRunsOnceAsAnOrdinaryCase) {
    std::vector<CaseDescriptor> table = {make_case("bench", measured_bench)};
    RecordingFormatter formatter;
    ASSERT_TRUE(run(RunOptions{}, table, formatter).ok());
    // The function still receives a Bencher, but without the bench option there is no measurement
    // to report, so the outcome is Ok and not Bench.
    EXPECT_EQ(formatter.result_of("bench").outcome.kind, OutcomeKind::Ok);
}

TEST(RunDriver, EscapedExceptionsBecomeFailuresWithAReport) {
    std::vector<CaseDescriptor> table = {make_case("int_thrown", throws_int),
                                         make_case("error_thrown", throws_runtime_error)};
    RecordingFormatter formatter;
    ASSERT_TRUE(run(RunOptions{}, table, formatter).ok());
    // The kind is plain Failed; what was thrown is told in the case's captured output, which the
    // two searches below look through.
    EXPECT_EQ(formatter.result_of("int_thrown").outcome.kind, OutcomeKind::Failed);
    EXPECT_NE(formatter.result_of("int_thrown").output.find("uncaught exception of type int"), std::string::npos);
    EXPECT_NE(formatter.result_of("error_thrown").output.find("std::runtime_error: boom"), std::string::npos);
}

// How a starved case ends once the next allocations of its thread fail.
enum class Starved {
    Throws,                   // the case's failure handler needs memory
    Returns,                  // nothing after the case's function does
    ReturnsWithoutPanicking,  // its outcome's message does
};

// A case whose thread runs out of memory: the next `count` allocations of
// its thread fail, from inside the case's failure handler (when it throws)
// or from the runner's own part of the case after it returned.
CaseDescriptor starved_case(unsigned count, Starved how) {
    CaseDescriptor desc = make_case("starved", DynamicCaseFn([count, how]() -> FailureText {
                                        // Built before the allocations are made to fail, because
                                        // storing the message may itself need memory. Otherwise
                                        // the case could run out of memory in its own code instead
                                        // of in the handler under test.
                                        std::runtime_error error("boom");
                                        selftest::fail_next_allocations_on_this_thread(count);
                                        if (how == Starved::Throws) throw error;
                                        return std::nullopt;
                                    }));
    // A case that is expected to panic but returns normally has failed, and saying so takes a
    // message. That turns a plain return into one whose outcome needs memory.
    if (how == Starved::ReturnsWithoutPanicking) desc.should_panic.mode = PanicExpectation::Expected;
    return desc;
}

TEST(RunDriver, ACaseOutOfMemoryFailsWithAMessageAndTheRunGoesOn) {
    if (!selftest::allocation_failures_available())
        GTEST_SKIP() << "this build keeps its own operator new (sanitizers, Windows)";
    for (Starved how : {Starved::Throws, Starved::Returns, Starved::ReturnsWithoutPanicking}) {
        // Enough counts to fail every allocation the runner makes for a case
        // after its function, one at a time, and then all of them.
        for (unsigned count = 1; count <= 40; ++count) {
            SCOPED_TRACE("way " + std::to_string(static_cast<int>(how)) + ", " + std::to_string(count) +
                         " failed allocations");
            std::vector<CaseDescriptor> table = {starved_case(count, how), make_case("passes", passes)};
            RecordingFormatter formatter;
            // Standard error is captured around the run because a message that finds no memory
            // goes there as a last resort. The capture is ended before the first ASSERT, which
            // could leave the function with it still on.
            testing::internal::CaptureStderr();
            auto answer = run(RunOptions{}, table, formatter, 2);
            std::string standard_error = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(answer.ok());
            EXPECT_EQ(formatter.result_of("passes").outcome.kind, OutcomeKind::Ok);
            const CompletedCase& starved = formatter.result_of("starved");
            if (how == Starved::Returns) {
                // Its result points at its table entry: handing it in needs
                // no memory, so the case passes.
                EXPECT_TRUE(answer.value());
                EXPECT_EQ(starved.outcome.kind, OutcomeKind::Ok);
                // Skips the checks below, which expect a failed run and hold for the other two
                // ways.
                continue;
            }
            EXPECT_FALSE(answer.value());
            EXPECT_EQ(formatter.final_summary.failed, 1u);
            if (how == Starved::Throws) {
                // Its report, or else "out of memory" in the captured output,
                // the outcome or (when even the report found no memory) on
                // standard error.
                EXPECT_NE(starved.outcome.kind, OutcomeKind::Ok);
                std::string told = starved.output + starved.outcome.message + standard_error;
                EXPECT_TRUE(told.find("out of memory") != std::string::npos ||
                            told.find("std::runtime_error: boom") != std::string::npos)
                    << told;
            } else {
                // The usual text about a missing panic could not be built, so "out of memory"
                // takes its place. The kind stays FailedWithMessage, and this holds from a single
                // failed allocation upwards.
                EXPECT_EQ(starved.outcome.kind, OutcomeKind::FailedWithMessage);
                EXPECT_EQ(starved.outcome.message, "out of memory");
            }
        }
    }
}

// Names longer than a string keeps in place, a source path and a plain
// function: the result points at the table's entry, so only handing it in
// could need memory, and it does not.
FailureText starves_its_thread() {
    // 1000 is far more than the 40 that the test above counts as enough for everything done after
    // a case's function, so in effect nothing the thread allocates from here on succeeds.
    selftest::fail_next_allocations_on_this_thread(1000);
    return std::nullopt;
}

TEST(RunDriver, HandingInAResultNeedsNoMemory) {
    if (!selftest::allocation_failures_available())
        GTEST_SKIP() << "this build keeps its own operator new (sanitizers, Windows)";
    std::vector<CaseDescriptor> table;
    for (const char* name : {"a_case_that_starves_1", "a_case_that_starves_2", "a_case_that_starves_3",
                             "a_case_that_starves_4"}) {
        CaseDescriptor desc;
        desc.name = name;
        // Together with the long names, this path makes a copy of the descriptor need memory. If
        // handing in a result copied its descriptor, these cases would fail instead of passing.
        desc.source_path = "selftest/a/source/path/longer/than/fifteen/bytes.cpp";
        desc.kind = CaseKind::Unit;
        desc.case_fn = starves_its_thread;
        table.push_back(desc);
    }
    table.push_back(make_case("passes", passes));
    RecordingFormatter formatter;
    auto answer = run(RunOptions{}, table, formatter, 2);
    ASSERT_TRUE(answer.ok());
    EXPECT_TRUE(answer.value());
    // Four starved cases and the ordinary one must all pass, so the count is 5.
    EXPECT_EQ(formatter.final_summary.passed, table.size());
}

TEST(ThreadIdentity, ACaseThreadIsNamedAfterItsCaseWithoutAllocating) {
    if (!selftest::allocation_failures_available())
        GTEST_SKIP() << "this build keeps its own operator new (sanitizers, Windows)";
    const std::string lasting = "a case name longer than the system keeps";
    std::string named_as, cleared_as;
    const char* text = nullptr;
    std::thread thread([&] {
        // Set before the name is given, so an allocation made while naming the thread would fail.
        // The 0 further down lifts this again, because the strings assigned after it need memory
        // for the long name.
        selftest::fail_next_allocations_on_this_thread(1000);
        name_current_thread_after(lasting);
        text = current_thread_name_text();
        selftest::fail_next_allocations_on_this_thread(0);
        named_as = current_thread_name();
        clear_current_thread_name();
        cleared_as = current_thread_name();
    });
    thread.join();
    // Both sides are const char pointers, so this compares addresses and not characters: the
    // thread's name is the caller's own text, uncopied. Whoever names a thread this way must keep
    // the string alive until the name is cleared or replaced.
    EXPECT_EQ(text, lasting.c_str());
    EXPECT_EQ(named_as, lasting);
    EXPECT_EQ(cleared_as, "<unnamed>");
}

TEST(RunDriver, TimeReportingMeasuresCasesThatRan) {
    std::vector<CaseDescriptor> table = {make_case("slow", sleeps_300ms)};
    RunOptions options;
    // Having limits at all, even default ones, turns on the measuring of each case. Enforcing them
    // is a separate switch, which the next test sets.
    options.time_limits = TimeLimits{};
    RecordingFormatter formatter;
    ASSERT_TRUE(run(options, table, formatter).ok());
    auto time = formatter.result_of("slow").exec_time;
    ASSERT_TRUE(time.has_value());
    EXPECT_GE(*time, 300ms);
}

TEST(RunDriver, EnsureTimeFailsASlowUnitCase) {
    std::vector<CaseDescriptor> table = {make_case("slow", sleeps_300ms)};  // unit critical: 100 ms
    RunOptions options;
    options.time_limits = TimeLimits{};
    options.time_limits->ensure_time = true;
    RecordingFormatter formatter;
    auto answer = run(options, table, formatter);
    ASSERT_TRUE(answer.ok());
    EXPECT_FALSE(answer.value());
    // The function itself passes, but its 300 ms exceed the 100 ms allowed to a unit case, so the
    // outcome becomes TimeLimitFailed and the whole run answers false.
    EXPECT_EQ(formatter.result_of("slow").outcome.kind, OutcomeKind::TimeLimitFailed);
    EXPECT_EQ(formatter.final_summary.time_failures.size(), 1u);
}

// One row of the table: mode and required form the case's expectation, ending is how it really
// ended, and kind and message are the outcome this pair must give.
struct Classification {
    PanicExpectation mode;
    std::string required;
    CaseEnding ending;
    OutcomeKind kind;
    std::string message;
};

TEST(ClassifyEnding, ExpectedFailureModesAgainstHowTheCaseEnded) {
    const std::string at = " at src/cases.cpp:12:4";
    // The required text is looked for as a substring, so "boom" is met by "big boom here". When it
    // is not met, the message shows the actual text with quotes, newlines and tabs escaped, or
    // just the type if the failure carried no text. A failure nobody expected gets an empty
    // message.
    const Classification table[] = {
        {PanicExpectation::None, "", CaseEnding::success(), OutcomeKind::Ok, ""},
        {PanicExpectation::None, "", CaseEnding::failure_text("x"), OutcomeKind::Failed, ""},
        {PanicExpectation::None, "", CaseEnding::failure_value("int"), OutcomeKind::Failed, ""},
        {PanicExpectation::Expected, "", CaseEnding::failure_value("int"), OutcomeKind::Ok, ""},
        {PanicExpectation::Expected, "", CaseEnding::success(), OutcomeKind::FailedWithMessage,
         "test did not panic as expected" + at},
        {PanicExpectation::ExpectedWithText, "boom", CaseEnding::success(), OutcomeKind::FailedWithMessage,
         "test did not panic as expected" + at},
        {PanicExpectation::ExpectedWithText, "boom", CaseEnding::failure_text("big boom here"), OutcomeKind::Ok, ""},
        {PanicExpectation::ExpectedWithText, "boom", CaseEnding::failure_text("say \"hi\"\n\tnow"),
         OutcomeKind::FailedWithMessage,
         "panic did not contain expected string\n      panic message: \"say \\\"hi\\\"\\n\\tnow\"\n"
         " expected substring: \"boom\""},
        {PanicExpectation::ExpectedWithText, "boom", CaseEnding::failure_value("int"), OutcomeKind::FailedWithMessage,
         "expected panic with string value,\n found non-string value: `int`\n     expected substring: \"boom\""},
    };
    for (const auto& row : table) {
        CaseDescriptor desc = make_case("c", passes);
        // Path, line and column give the suffix " at src/cases.cpp:12:4" expected above; make_case
        // would have set other values.
        desc.source_path = "src/cases.cpp";
        desc.start_line = 12;
        desc.start_col = 4;
        desc.should_panic = ShouldPanic{row.mode, row.required};
        Outcome outcome = classify_ending(desc, row.ending);
        EXPECT_EQ(outcome.kind, row.kind) << row.message;
        EXPECT_EQ(outcome.message, row.message);
    }
}

TEST(ClassifyEnding, DidNotFailMessageOmitsAnEmptySourcePath) {
    CaseDescriptor desc = make_case("c", passes);
    // make_case has set line and column to 1, but without a path they would point nowhere, so the
    // whole suffix is dropped and not just the path.
    desc.source_path.clear();
    desc.should_panic.mode = PanicExpectation::Expected;
    EXPECT_EQ(classify_ending(desc, CaseEnding::success()).message, "test did not panic as expected");
}

TEST(ApplyTimeLimit, CriticalTimeIsInclusiveAndFailuresStay) {
    CaseDescriptor desc = make_case("c", passes);
    desc.kind = CaseKind::Integration;
    TimeLimits limits;
    limits.ensure_time = true;
    // The limit for an integration case is 1000 ms and belongs to the failing side: 1000 ms fails
    // and 999 ms passes. A case that failed already keeps its kind however long it took, and with
    // ensure_time off even 5000 ms stays Ok.
    EXPECT_EQ(apply_time_limit(Outcome::ok(), desc, limits, 1000ms).kind, OutcomeKind::TimeLimitFailed);
    EXPECT_EQ(apply_time_limit(Outcome::ok(), desc, limits, 999ms).kind, OutcomeKind::Ok);
    EXPECT_EQ(apply_time_limit(Outcome::failed(), desc, limits, 5000ms).kind, OutcomeKind::Failed);
    limits.ensure_time = false;
    EXPECT_EQ(apply_time_limit(Outcome::ok(), desc, limits, 5000ms).kind, OutcomeKind::Ok);
}

TEST(RecordResult, FailedWithMessageAppendsTheNoteToTheCapturedOutput) {
    RunSummary summary;
    summary.total = 2;
    CompletedCase failed{0, fixture::marked(make_case("f", passes), PaddingMark::None), Outcome::failed_with("why"), {}, "out\n"};
    CompletedCase bench{1, fixture::marked(make_case("b", passes), PaddingMark::PadRight),
                        Outcome::measured(BenchSummary{10, 1, 5, 3, 0}), {}, ""};
    record_result(summary, std::move(failed), false);
    record_result(summary, std::move(bench), false);
    ASSERT_EQ(summary.failures.size(), 1u);
    // The note goes straight after the captured text, which here already ends its line: "out" and
    // a newline, then "note: why".
    EXPECT_EQ(summary.failures[0].output, "out\nnote: why");
    ASSERT_EQ(summary.metrics.size(), 1u);
    // The spread is the largest less the smallest measurement, here 5 - 1 = 4.
    EXPECT_EQ(summary.metrics[0].spread, 4.0);
    EXPECT_TRUE(counts_add_up(summary));
}

TEST(RecordResult, PassedCasesAreListedOnlyWhenTheirOutputIsShown) {
    for (bool list_successes : {false, true}) {
        RunSummary summary;
        summary.total = 3;
        record_result(summary, CompletedCase{0, fixture::marked(make_case("p", passes), PaddingMark::None), Outcome::ok(), {}, "said\n"},
                      list_successes);
        record_result(summary, CompletedCase{1, fixture::marked(make_case("f", passes), PaddingMark::None), Outcome::failed(), {}, "bad\n"},
                      list_successes);
        record_result(summary, CompletedCase{2, fixture::marked(make_case("i", passes), PaddingMark::None), Outcome::ignored(), {}, ""},
                      list_successes);
        EXPECT_EQ(summary.passed, 1u);
        // The total of 3 set at the start is matched by one passed, one failed and one ignored
        // case. record_result does not set the total, so it must be filled in beforehand.
        EXPECT_TRUE(counts_add_up(summary));
        ASSERT_EQ(summary.failures.size(), 1u);
        EXPECT_EQ(summary.failures[0].output, "bad\n");
        EXPECT_EQ(summary.ignores.size(), 1u);
        // The flag affects just the list of successes. The passed count, the failures and the
        // ignored cases come out the same either way.
        if (list_successes) {
            ASSERT_EQ(summary.successes.size(), 1u);
            EXPECT_EQ(summary.successes[0].desc.name(), "p");
            EXPECT_EQ(summary.successes[0].output, "said\n");
        } else {
            EXPECT_TRUE(summary.successes.empty());
        }
    }
}

TEST(NameWidth, LastEntryOfTheGreatestPaddedLength) {
    std::vector<CaseDescriptor> plain = {make_case("short", passes), make_case("much_longer", passes),
                                         make_case("mid", passes)};
    // Without a benchmark no name is padded, so the entries tie and the last one wins: "mid" gives
    // 3, although "much_longer" has 11 characters.
    EXPECT_EQ(name_width_of(plain), 3u);  // no benchmarks: the last entry's name
    std::vector<CaseDescriptor> benches = {make_case("bench_long_name", measured_bench), make_case("x", passes),
                                           make_case("bench_b", measured_bench)};
    // Here padding counts: "bench_long_name" has the greatest padded length, so its 15 characters
    // are the width even though it is not the last entry.
    EXPECT_EQ(name_width_of(benches), 15u);
    EXPECT_EQ(name_width_of({}), 0u);
}

}  // namespace
}  // namespace golden
