// RouteInheritance: while it is installed, every new thread (std::thread,
// std::async, plain pthread_create) starts with the output route of the
// thread that created it, so output of threads a case starts lands in the
// case's capture buffer however they were started. This needs the thread-start
// interception (library golden_thread_interception), which an executable links
// by choice; without it, only threads started with start_routed_thread inherit.
#pragma once

#include "runner/capture/output_capture.hpp"

namespace golden {

class RouteInheritance {
public:
    RouteInheritance();   // new threads inherit routes from now on
    ~RouteInheritance();  // and no longer
    RouteInheritance(const RouteInheritance&) = delete;
    RouteInheritance& operator=(const RouteInheritance&) = delete;
};

// The route a thread created now by the calling thread starts with: the
// caller's route while a RouteInheritance is installed, else none. Called by
// the thread-start interception.
CaptureRoute route_for_new_thread();

// A thread start routine with its argument and the route the new thread
// starts with: what the thread-start interception hands the system's thread
// creation in place of the caller's routine.
struct RoutedThreadStart {
    void* (*start)(void*);
    void* argument;
    CaptureRoute route;
};

// The start routine for a RoutedThreadStart made with new: takes it over,
// sets the route on the new thread and runs the caller's routine.
void* run_routed_thread_start(void* routed_start);

}  // namespace golden
