// Route inheritance works by standing in for pthread_create: the executable
// exports this definition, so every thread creation in the process (the
// standard library's included) passes through here. A thread created while
// the creator's output is routed starts with a small trampoline that sets the
// same route before it runs the real start routine. Everything else goes to
// the system's pthread_create unchanged.
#include "runner/capture/route_inheritance.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <memory>

#include "runner/capture/output_capture.hpp"

namespace golden {

namespace {

std::atomic<int> installed{0};

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateFunction system_pthread_create() {
    static const CreateFunction next = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return next;
}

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

RouteInheritance::RouteInheritance() { installed.fetch_add(1); }

RouteInheritance::~RouteInheritance() { installed.fetch_sub(1); }

}  // namespace golden

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using namespace golden;
    CreateFunction create = system_pthread_create();
    CaptureRoute route = installed.load() > 0 ? thread_route() : nullptr;
    if (!route) return create(thread, attributes, start, argument);
    auto* trampoline = new Trampoline{start, argument, std::move(route)};
    int error = create(thread, attributes, start_with_route, trampoline);
    if (error != 0) delete trampoline;
    return error;
}
