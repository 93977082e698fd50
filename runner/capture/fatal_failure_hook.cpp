// The terminate handler and the fatal-signal handler. The signal handler runs
// on an alternate stack (so a stack overflow is reported too) and only writes
// with plain write calls, never blocks on a lock and never allocates; then the
// signal takes its default course. A watchdog ends the process should the
// handler itself get stuck.
#include "runner/capture/fatal_failure_hook.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>

#include "runner/capture/failure_report.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/platform/files.hpp"
#include "runner/platform/signals.hpp"

namespace golden {

namespace {

constexpr unsigned kHandlerSecondsAtMost = 5;

std::terminate_handler previous_terminate = nullptr;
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

void on_fatal_signal(const char* description) noexcept {
    if (dying.exchange(true)) return;
    platform::arm_fatal_handler_watchdog(kHandlerSecondsAtMost);
    (void)try_hold_console_forever();
    CaptureBuffer* route = abandon_thread_route();
    if (route && !route->write_to_console_stdout()) {
        static const char note[] = "<the case's captured output was being written and is lost>\n";
        (void)platform::write_fully(platform::standard_output(), std::string_view(note, sizeof note - 1));
    }
    write_failure_report_from_signal(description, SourcePosition::current());
}

}  // namespace

FatalFailureHook::FatalFailureHook() {
    platform::install_alternate_signal_stack();
    previous_terminate = std::set_terminate(on_terminate);
    platform::install_fatal_signal_handlers(on_fatal_signal);
}

FatalFailureHook::~FatalFailureHook() {
    std::set_terminate(previous_terminate);
    platform::restore_fatal_signal_handlers();
    platform::remove_alternate_signal_stack();
}

}  // namespace golden
