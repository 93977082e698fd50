// The runner's output facility. Everything a case writes through it, and
// everything the threads that the case starts write, lands in the case's
// capture buffer while the runner captures output; otherwise it goes straight
// to the console. Routing is a property of the writing thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "runner/values/io_error.hpp"

namespace golden {

// The bytes one case wrote, in order. Shared by the case's thread and the
// threads it starts, under one lock.
class CaptureBuffer {
public:
    void append(std::string_view bytes);
    std::string contents() const;
    // Moves the bytes out, leaving the buffer empty: the completed case takes
    // them over without a copy.
    std::string take();

    // For a thread that is about to die by a signal: writes the bytes to
    // standard output without allocating, unless another writer holds the
    // buffer right now. Answers whether the bytes were written.
    bool write_to_console_stdout() const noexcept;

private:
    mutable std::mutex mutex_;
    std::string bytes_;
};

using CaptureRoute = std::shared_ptr<CaptureBuffer>;

// Route this thread's output into `route`; a null route writes to the console.
void set_thread_route(CaptureRoute route);
CaptureRoute thread_route();
// Ends this thread's routing and hands back the buffer it wrote into.
CaptureRoute take_thread_route();
// For a fatal signal's handler, which must not free memory: the thread's
// buffer, with the route taken away from the thread and its holder left as
// it is (the process is ending). Async-signal-safe.
CaptureBuffer* abandon_thread_route() noexcept;

// Writes of cases and failure reports: into the thread's buffer when routed,
// else to the console. Console write errors are dropped, as a case has no one
// to report them to.
void print_stdout(std::string_view bytes);
void print_stderr(std::string_view bytes);

// Direct, unrouted writes to standard output and standard error, used by the report and
// the runner's own messages. They retry short writes and interruptions.
IoStatus write_console_stdout(std::string_view bytes);
IoStatus write_console_stderr(std::string_view bytes);

// Stops every other thread from writing to the console for the rest of the
// process; used when the process is about to end after a fatal failure.
void hold_console_forever();

// The same, for a signal handler: takes the console only when it is free, so
// it never blocks, and answers whether it did.
bool try_hold_console_forever() noexcept;

// Makes std::cout, std::cerr and std::clog write through print_stdout and
// print_stderr, so that ordinary stream output of a case is captured too.
// Safe to call more than once.
void install_standard_stream_routing();

// Starts a thread whose output goes where the starting thread's output goes,
// so that a case's helper threads are captured with the case. While the run
// captures output, RouteInheritance gives every new thread the same start;
// this function does it explicitly, whatever is installed.
template <class F, class... Args>
std::thread start_routed_thread(F&& function, Args&&... args) {
    return std::thread(
        [route = thread_route()](auto&& f, auto&&... a) {
            set_thread_route(route);
            // Let go of the route as the thread ends, also when `f` throws:
            // no thread-local destructor does it (see thread_identity.cpp).
            struct ReleaseRoute {
                ~ReleaseRoute() { set_thread_route(nullptr); }
            } release;
            std::forward<decltype(f)>(f)(std::forward<decltype(a)>(a)...);
        },
        std::forward<F>(function), std::forward<Args>(args)...);
}

}  // namespace golden
