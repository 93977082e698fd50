// Signals: the fatal ones (which end the process after a last report), the
// alternate stack their handlers run on, the broken-pipe signal that the
// runner turns into an ordinary write error, the interrupting ones (Ctrl-C, a
// cancelled CI job) and the child-ended one that waiting for children needs.
#pragma once

namespace golden::platform {

// Called on the failing thread with a description of the fatal signal, on the
// thread's alternate stack when it has one. Only async-signal-safe work is
// allowed. When it returns, the signal takes its default course.
using FatalSignalCallback = void (*)(const char* description) noexcept;

// Routes the fatal signals (invalid memory access, bus error, illegal
// instruction, arithmetic error, abort) to `callback`, remembering the
// handlers they had; restore_fatal_signal_handlers puts those back. On POSIX
// the handler cancels the run (cancel_run, whose registered actions end the
// tools still running) before the callback.
void install_fatal_signal_handlers(FatalSignalCallback callback);
void restore_fatal_signal_handlers();

// Gives the current thread a stack of its own for signal handlers, so that a
// stack overflow can still be reported; a thread that has one keeps it.
void install_alternate_signal_stack();
void remove_alternate_signal_stack();

// The same for a thread the runner has just started, which cannot have one
// yet unless a sanitizer gave it one: skips asking the system.
void install_alternate_signal_stack_on_fresh_thread();

// Ends the process after `seconds` should a fatal-failure handler get stuck.
// Async-signal-safe.
void arm_fatal_handler_watchdog(unsigned seconds) noexcept;

// Writes to a closed pipe fail with an error instead of ending the process.
void ignore_broken_pipe();

// Gives the signal that reports ended children its default disposition. A
// parent that ignored it passes that on through exec, and then no child could
// be waited for.
void restore_child_signal_default();

// Interruption (SIGINT, SIGTERM, SIGHUP and SIGQUIT on POSIX; Ctrl-C,
// Ctrl-Break and console close on Windows): the first one cancels the run
// (cancel_run) and is remembered for interruption_signal; a second one ends
// the process at once with the signal's default action. The handlers do only
// async-signal-safe work and leave errno as they found it. On POSIX they
// interrupt a blocked system call of the thread that handles them (the main
// thread: every thread the runner starts blocks them), which then fails with
// EINTR; the runner's own waits and writes take that as the cancellation.
void install_interruption_handlers();
void restore_interruption_handlers();

// The interrupting signal received since install_interruption_handlers, or 0.
int interruption_signal() noexcept;

// Blocks the interrupting signals on the calling thread, so that they reach
// the main thread, and calls on this one never fail for them. Nothing on
// Windows, where they arrive on a thread of their own.
void block_interruption_signals() noexcept;

// Ends the process by `signal` with its default action, so that whoever
// started the runner sees it ended by that signal.
[[noreturn]] void end_by_signal(int signal);

}  // namespace golden::platform
