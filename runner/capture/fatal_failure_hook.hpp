// FatalFailureHook: for failures after which the process ends at once
// (std::terminate, fatal signals). Before the process dies, the dying case's
// captured output is written to standard output, so what it printed is not
// lost, and the console is held against all other threads.
#pragma once

namespace golden {

// Gives the calling thread a stack of its own for signal handlers, so that a
// fatal signal from a stack overflow can still be reported. Case threads call
// it when they start; the hook calls it for the thread that installs it.
void install_alternate_signal_stack();
void remove_alternate_signal_stack();

class FatalFailureHook {
public:
    FatalFailureHook();   // installs the hook
    ~FatalFailureHook();  // removes it again
    FatalFailureHook(const FatalFailureHook&) = delete;
    FatalFailureHook& operator=(const FatalFailureHook&) = delete;
};

}  // namespace golden
