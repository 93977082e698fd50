// Signals on POSIX: sigaction with an alternate stack, and alarm as the
// watchdog of a stuck handler.
#include "runner/platform/signals.hpp"

#include "runner/platform/cancellation.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>

namespace golden::platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

struct sigaction previous_actions[kSignalCount];
std::atomic<FatalSignalCallback> fatal_callback{nullptr};
static_assert(std::atomic<FatalSignalCallback>::is_always_lock_free);

const char* signal_description(int signal_number) {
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
    const int saved_errno = errno;
    // The tools sit in process groups of their own, where the end of the
    // runner never reaches them: they end now, before anything can get stuck.
    cancel_run();
    if (FatalSignalCallback callback = fatal_callback.load()) callback(signal_description(signal_number));
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    errno = saved_errno;
}

// Sized generously: the handler formats its report on this stack.
constexpr std::size_t kAlternateStackSize = 64 * 1024;
thread_local std::unique_ptr<char[]> alternate_stack;

// The address and thread sanitizers give every thread an alternate stack of
// their own, which a fresh thread therefore does have.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFreshThreadsMayHaveOne = true;
#else
constexpr bool kFreshThreadsMayHaveOne = false;
#endif

void set_alternate_stack() {
    // Out of memory, the thread goes without one: a stack overflow on it is
    // then reported by the system alone, and nothing throws outside a case.
    alternate_stack.reset(new (std::nothrow) char[kAlternateStackSize]);
    if (!alternate_stack) return;
    stack_t alternate{};
    alternate.ss_sp = alternate_stack.get();
    alternate.ss_size = kAlternateStackSize;
    if (sigaltstack(&alternate, nullptr) != 0) alternate_stack.reset();
}

}  // namespace

void install_fatal_signal_handlers(FatalSignalCallback callback) {
    fatal_callback.store(callback);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER | SA_ONSTACK;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previous_actions[i]);
}

void restore_fatal_signal_handlers() {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &previous_actions[i], nullptr);
    fatal_callback.store(nullptr);
}

void install_alternate_signal_stack() {
    if (alternate_stack) return;
    // A thread that has one already (some sanitizers give every thread their
    // own, and free it themselves) keeps it.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    set_alternate_stack();
}

void install_alternate_signal_stack_on_fresh_thread() {
    if (kFreshThreadsMayHaveOne) install_alternate_signal_stack();
    else set_alternate_stack();
}

void remove_alternate_signal_stack() {
    if (!alternate_stack) return;
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    sigaltstack(&disabled, nullptr);
    alternate_stack.reset();
}

void arm_fatal_handler_watchdog(unsigned seconds) noexcept { alarm(seconds); }

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

void restore_child_signal_default() { signal(SIGCHLD, SIG_DFL); }

namespace {

// Ctrl-C, a cancelled job, a closed terminal or ssh session, Ctrl-backslash.
constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kInterruptingCount = sizeof kInterruptingSignals / sizeof kInterruptingSignals[0];
struct sigaction previous_interruption_actions[kInterruptingCount];
std::atomic<int> received_interruption{0};
static_assert(std::atomic<int>::is_always_lock_free);

void on_interruption(int signal_number) {
    // The interrupted code may be about to read errno; cancelling sets it.
    const int saved_errno = errno;
    int expected = 0;
    if (!received_interruption.compare_exchange_strong(expected, signal_number)) {
        // The second one: no more cleaning up.
        signal(signal_number, SIG_DFL);
        raise(signal_number);
        errno = saved_errno;
        return;
    }
    cancel_run();
    errno = saved_errno;
}

sigset_t interrupting_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kInterruptingSignals) sigaddset(&set, signal_number);
    return set;
}

}  // namespace

void install_interruption_handlers() {
    received_interruption.store(0);
    // Made now, outside the handler: the handler can only use what exists.
    (void)cancellation_file();
    struct sigaction action {};
    action.sa_handler = on_interruption;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART: a write or open that blocks the main thread (a
    // reader that stopped reading, a fifo nobody opens) fails with EINTR,
    // and the runner takes that as the cancellation it is.
    action.sa_flags = 0;
    for (int i = 0; i < kInterruptingCount; ++i) {
        sigaction(kInterruptingSignals[i], nullptr, &previous_interruption_actions[i]);
        // A signal ignored by whoever started us (a job started in the
        // background by a shell) stays ignored.
        if (previous_interruption_actions[i].sa_handler == SIG_IGN) continue;
        sigaction(kInterruptingSignals[i], &action, nullptr);
    }
}

void restore_interruption_handlers() {
    for (int i = 0; i < kInterruptingCount; ++i) {
        sigaction(kInterruptingSignals[i], &previous_interruption_actions[i], nullptr);
    }
}

int interruption_signal() noexcept { return received_interruption.load(); }

void block_interruption_signals() noexcept {
    const sigset_t set = interrupting_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void end_by_signal(int signal_number) {
    signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    // Only reached if the signal did not end the process.
    _exit(128 + signal_number);
}

}  // namespace golden::platform
