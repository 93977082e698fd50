// The floor of running cases on threads: what a program that starts one
// thread per piece of work, with nothing of its own around it, must do.
#pragma once

#include <cstddef>

namespace golden::bench {

// Runs `count` threads that do nothing, each with a stack of `stack_size`
// bytes, keeping `concurrency` of them going: the next starts as soon as the
// oldest running one has ended and been joined, as a runner that keeps
// `concurrency` cases running does. Raw thread creation and joining, nothing
// else: no body object, no signal mask, no name. False when a thread could
// not be started.
[[nodiscard]] bool run_empty_threads(std::size_t count, std::size_t concurrency, std::size_t stack_size);

}  // namespace golden::bench
