// The thread-start interception on Windows: the program is linked with
// --wrap=pthread_create, so every call to the thread library's pthread_create
// (the standard library's std::thread and std::async included, since they are
// linked in statically) arrives here first. A thread created while the
// creator's output is routed and RouteInheritance is installed starts through
// run_routed_thread_start, which sets the same route before it runs the real
// start routine. Everything else goes to the thread library unchanged.
#include <pthread.h>

#include "runner/capture/route_inheritance.hpp"

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                                     void* argument);

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                                     void* argument) {
    using namespace golden;
    CaptureRoute route = route_for_new_thread();
    if (!route) return __real_pthread_create(thread, attributes, start, argument);
    auto* routed = new RoutedThreadStart{start, argument, std::move(route)};
    int error = __real_pthread_create(thread, attributes, run_routed_thread_start, routed);
    if (error != 0) delete routed;
    return error;
}
