// The thread-start interception: this definition stands in for the system's
// pthread_create in an executable that links it, so every thread creation in
// the process (the standard library's included) passes through here. A thread
// created while the creator's output is routed and RouteInheritance is
// installed starts with what thread_start_for answers, which sets the same
// route before it runs the real start routine. Everything else goes to the
// system's pthread_create unchanged. Linked only by executables that ask for it.
#include <dlfcn.h>
#include <pthread.h>

#include "runner/platform/thread_start.hpp"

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
    const platform::ThreadStart original{start, argument};
    const platform::ThreadStart made = platform::thread_start_for(original);
    int error = create(thread, attributes, made.routine, made.argument);
    if (error != 0) platform::discard_thread_start(made, original);
    return error;
}
