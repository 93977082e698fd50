// The terminate handler and the fatal-signal handlers. Signal handlers can
// only do so much safely; they write what they can with plain write calls and
// then let the signal take its default course.
#include "runner/fatal_failure_hook.hpp"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "runner/failure_report.hpp"
#include "runner/output_capture.hpp"

namespace golden {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

std::terminate_handler previous_terminate = nullptr;
struct sigaction previous_actions[kSignalCount];
volatile std::sig_atomic_t dying = 0;

// Takes the buffer away from this thread, holds the console, and writes
// the dying case's output to standard output.
void flush_dying_case_output() {
    CaptureRoute route = take_thread_route();
    hold_console_forever();
    if (route) (void)write_console_stdout(route->contents());
}

std::string terminate_message() {
    std::exception_ptr current = std::current_exception();
    if (!current) return "the process is terminating";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        return std::string("the process is terminating after an uncaught exception: ") + error.what();
    } catch (...) {
        return "the process is terminating after an uncaught exception of unknown type";
    }
}

[[noreturn]] void on_terminate() {
    if (!dying) {
        dying = 1;
        flush_dying_case_output();
        write_failure_report(terminate_message(), SourcePosition::current());
    }
    std::abort();
}

void on_fatal_signal(int signal_number) {
    if (!dying) {
        dying = 1;
        flush_dying_case_output();
        write_failure_report(std::string("fatal signal ") + std::to_string(signal_number) + " (" +
                                 strsignal(signal_number) + ")",
                             SourcePosition::current());
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

FatalFailureHook::FatalFailureHook() {
    previous_terminate = std::set_terminate(on_terminate);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previous_actions[i]);
}

FatalFailureHook::~FatalFailureHook() {
    std::set_terminate(previous_terminate);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &previous_actions[i], nullptr);
}

}  // namespace golden
