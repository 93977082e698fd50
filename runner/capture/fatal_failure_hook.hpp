// FatalFailureHook: for failures after which the process ends at once
// (std::terminate, fatal signals). Before the process dies, the dying case's
// captured output is written to standard output, so what it printed is not
// lost, and the console is held against all other threads.
#pragma once

namespace golden {

class FatalFailureHook {
public:
    FatalFailureHook();   // installs the hook
    ~FatalFailureHook();  // removes it again
    FatalFailureHook(const FatalFailureHook&) = delete;
    FatalFailureHook& operator=(const FatalFailureHook&) = delete;
};

}  // namespace golden
