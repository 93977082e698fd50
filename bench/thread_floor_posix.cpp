#include "bench/thread_floor.hpp"

#include <pthread.h>

#include <vector>

namespace golden::bench {

namespace {

void* do_nothing(void*) { return nullptr; }

}  // namespace

bool run_empty_threads(std::size_t count, std::size_t concurrency, std::size_t stack_size) {
    if (concurrency == 0) return false;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    bool started_all = ::pthread_attr_setstacksize(&attributes, stack_size) == 0;
    // A ring of the running threads, oldest first: when it is full the
    // oldest is joined and its place takes the next thread.
    std::vector<pthread_t> running(concurrency);
    std::size_t oldest = 0;
    std::size_t alive = 0;
    for (std::size_t started = 0; started_all && started < count; ++started) {
        if (alive == concurrency) {
            ::pthread_join(running[oldest], nullptr);
            --alive;
            oldest = (oldest + 1) % concurrency;
        }
        const std::size_t slot = (oldest + alive) % concurrency;
        if (::pthread_create(&running[slot], &attributes, do_nothing, nullptr) != 0) {
            started_all = false;
            break;
        }
        ++alive;
    }
    for (; alive > 0; --alive, oldest = (oldest + 1) % concurrency) ::pthread_join(running[oldest], nullptr);
    ::pthread_attr_destroy(&attributes);
    return started_all;
}

}  // namespace golden::bench
