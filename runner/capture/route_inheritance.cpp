// Whether new threads inherit their creator's output route; the thread-start
// interception asks it for every thread it starts.
#include "runner/capture/route_inheritance.hpp"

#include <atomic>

namespace golden {

namespace {
std::atomic<int> installed{0};
}

RouteInheritance::RouteInheritance() { installed.fetch_add(1); }

RouteInheritance::~RouteInheritance() { installed.fetch_sub(1); }

CaptureRoute route_for_new_thread() { return installed.load() > 0 ? thread_route() : nullptr; }

}  // namespace golden
