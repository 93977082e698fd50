// Whether new threads inherit their creator's output route; the thread-start
// interception asks it for every thread it starts.
#include "runner/capture/route_inheritance.hpp"

#include <atomic>
#include <memory>

#include "runner/platform/thread_start.hpp"

namespace golden {

namespace {
std::atomic<int> installed{0};
}

RouteInheritance::RouteInheritance() { installed.fetch_add(1); }

RouteInheritance::~RouteInheritance() { installed.fetch_sub(1); }

CaptureRoute route_for_new_thread() { return installed.load() > 0 ? thread_route() : nullptr; }

platform::ThreadStart platform::thread_start_for(ThreadStart start) {
    CaptureRoute route = route_for_new_thread();
    if (!route) return start;
    return ThreadStart{run_routed_thread_start, new RoutedThreadStart{start.routine, start.argument, std::move(route)}};
}

void platform::discard_thread_start(ThreadStart made, ThreadStart) {
    if (made.routine == run_routed_thread_start) delete static_cast<RoutedThreadStart*>(made.argument);
}

void* run_routed_thread_start(void* routed_start) {
    std::unique_ptr<RoutedThreadStart> owned(static_cast<RoutedThreadStart*>(routed_start));
    set_thread_route(std::move(owned->route));
    auto start = owned->start;
    void* argument = owned->argument;
    owned.reset();
    void* result = start(argument);
    // The route is let go of here, not by a thread-local destructor; a thread
    // that ends without returning keeps its buffer alive.
    set_thread_route(nullptr);
    return result;
}

}  // namespace golden
