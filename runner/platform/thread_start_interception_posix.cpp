// The thread-start interception: this definition stands in for the system's
// pthread_create in an executable that links it, so every thread creation in
// the process (the standard library's included) passes through here. A thread
// created while the creator's output is routed and RouteInheritance is
// installed starts through run_routed_thread_start, which sets the same route
// before it runs the real start routine. Everything else goes to the system's
// pthread_create unchanged. Linked only by executables that ask for it.
#include <dlfcn.h>
#include <pthread.h>

#include "runner/capture/route_inheritance.hpp"

namespace golden {

namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateFunction system_pthread_create() {
    static const CreateFunction next = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return next;
}

}  // namespace

}  // namespace golden

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using namespace golden;
    CreateFunction create = system_pthread_create();
    CaptureRoute route = route_for_new_thread();
    if (!route) return create(thread, attributes, start, argument);
    auto* routed = new RoutedThreadStart{start, argument, std::move(route)};
    int error = create(thread, attributes, run_routed_thread_start, routed);
    if (error != 0) delete routed;
    return error;
}
