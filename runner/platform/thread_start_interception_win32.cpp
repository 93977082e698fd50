// The thread-start interception on Windows: the program is linked with
// --wrap=pthread_create, so every call to the thread library's pthread_create
// (the standard library's std::thread and std::async included, since they are
// linked in statically) arrives here first. A thread created while the
// creator's output is routed and RouteInheritance is installed starts with
// what thread_start_for answers, which sets the same route before it runs the
// real start routine. Everything else goes to the thread library unchanged.
#include <pthread.h>

#include "runner/platform/thread_start.hpp"

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                                     void* argument);

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                                     void* argument) {
    using namespace golden;
    const platform::ThreadStart original{start, argument};
    const platform::ThreadStart made = platform::thread_start_for(original);
    int error = __real_pthread_create(thread, attributes, made.routine, made.argument);
    if (error != 0) platform::discard_thread_start(made, original);
    return error;
}
