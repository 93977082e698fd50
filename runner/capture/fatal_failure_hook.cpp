// The terminate handler and the fatal-signal handlers. The signal handlers
// run on an alternate stack (so a stack overflow is reported too) and only
// write with plain write calls, never block on a lock and never allocate;
// then the signal takes its default course. An alarm ends the process should
// the handler itself get stuck.
#include "runner/capture/fatal_failure_hook.hpp"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "runner/capture/failure_report.hpp"
#include "runner/capture/output_capture.hpp"

namespace golden {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
constexpr unsigned kHandlerSecondsAtMost = 5;

std::terminate_handler previous_terminate = nullptr;
struct sigaction previous_actions[kSignalCount];
// Set by the first thread that dies; later failures go straight to the default.
std::atomic<bool> dying{false};
static_assert(std::atomic<bool>::is_always_lock_free);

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
    if (!dying.exchange(true)) {
        // Take the buffer away from this thread, hold the console, and write
        // the dying case's output before the report.
        CaptureRoute route = take_thread_route();
        hold_console_forever();
        if (route) (void)write_console_stdout(route->contents());
        write_failure_report(terminate_message(), SourcePosition::current());
    }
    std::abort();
}

const char* signal_message(int signal_number) {
    switch (signal_number) {
        case SIGSEGV: return "fatal signal SIGSEGV: invalid memory access (or a stack overflow)";
        case SIGBUS: return "fatal signal SIGBUS: bus error";
        case SIGILL: return "fatal signal SIGILL: illegal instruction";
        case SIGFPE: return "fatal signal SIGFPE: arithmetic error";
        case SIGABRT: return "fatal signal SIGABRT: the process aborted";
        default: return "fatal signal";
    }
}

void on_fatal_signal(int signal_number) {
    if (!dying.exchange(true)) {
        alarm(kHandlerSecondsAtMost);
        (void)try_hold_console_forever();
        CaptureRoute route = take_thread_route();
        if (route) {
            if (!route->write_to_descriptor(STDOUT_FILENO)) {
                static const char note[] = "<the case's captured output was being written and is lost>\n";
                (void)!::write(STDOUT_FILENO, note, sizeof note - 1);
            }
        }
        write_failure_report_from_signal(signal_message(signal_number), SourcePosition::current());
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

FatalFailureHook::FatalFailureHook() {
    install_alternate_signal_stack();
    previous_terminate = std::set_terminate(on_terminate);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER | SA_ONSTACK;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previous_actions[i]);
}

FatalFailureHook::~FatalFailureHook() {
    std::set_terminate(previous_terminate);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &previous_actions[i], nullptr);
    remove_alternate_signal_stack();
}

namespace {
// Sized generously: the handler formats its report on this stack.
constexpr std::size_t kAlternateStackSize = 64 * 1024;
thread_local std::unique_ptr<char[]> alternate_stack;
}  // namespace

void install_alternate_signal_stack() {
    if (alternate_stack) return;
    // A thread that has one already (some sanitizers give every thread their
    // own, and free it themselves) keeps it.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    alternate_stack.reset(new char[kAlternateStackSize]);
    stack_t alternate{};
    alternate.ss_sp = alternate_stack.get();
    alternate.ss_size = kAlternateStackSize;
    if (sigaltstack(&alternate, nullptr) != 0) alternate_stack.reset();
}

void remove_alternate_signal_stack() {
    if (!alternate_stack) return;
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    sigaltstack(&disabled, nullptr);
    alternate_stack.reset();
}

}  // namespace golden
