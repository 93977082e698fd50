// What the thread-start interception hands the system's thread creation. The
// interception (thread_start_interception_*.cpp) is the system's side; what
// a new thread starts with is decided above it, by the output capture
// (runner/capture/route_inheritance.cpp), which defines these two functions.
#pragma once

namespace golden::platform {

// A thread's start routine and its argument, as the system takes them.
struct ThreadStart {
    void* (*routine)(void*);
    void* argument;
};

// What to start in place of `start`: `start` itself when the new thread has
// nothing to inherit from its creator.
ThreadStart thread_start_for(ThreadStart start);

// Releases what thread_start_for made for `start` when the system could not
// create the thread.
void discard_thread_start(ThreadStart made, ThreadStart start);

}  // namespace golden::platform
