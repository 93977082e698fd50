// The thread-start interception on Windows: the program is linked with
// --wrap=pthread_create, so every call to the thread library's pthread_create
// (the standard library's std::thread and std::async included, since they are
// linked in statically) arrives here first. A thread created while the
// creator's output is routed and RouteInheritance is installed starts with a
// small trampoline that sets the same route before it runs the real start
// routine. Everything else goes to the thread library unchanged.
#include <pthread.h>

#include <memory>

#include "runner/capture/route_inheritance.hpp"

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                                     void* argument);

namespace golden {

namespace {

struct Trampoline {
    void* (*start)(void*);
    void* argument;
    CaptureRoute route;
};

void* start_with_route(void* raw) {
    std::unique_ptr<Trampoline> trampoline(static_cast<Trampoline*>(raw));
    set_thread_route(std::move(trampoline->route));
    auto start = trampoline->start;
    void* argument = trampoline->argument;
    trampoline.reset();
    return start(argument);
}

}  // namespace

}  // namespace golden

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                                     void* argument) {
    using namespace golden;
    CaptureRoute route = route_for_new_thread();
    if (!route) return __real_pthread_create(thread, attributes, start, argument);
    auto* trampoline = new Trampoline{start, argument, std::move(route)};
    int error = __real_pthread_create(thread, attributes, start_with_route, trampoline);
    if (error != 0) delete trampoline;
    return error;
}
