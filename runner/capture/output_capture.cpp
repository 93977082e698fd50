// Per-thread routing of output into capture buffers, and the unbuffered
// console writes behind it.
#include "runner/capture/output_capture.hpp"

#include <iostream>
#include <streambuf>

#include "runner/platform/files.hpp"

namespace golden {

namespace {

// The thread's route, held through a plain pointer that is null while the
// thread has no route: a thread-local with a destructor is not safe at thread
// exit with emulated thread-local storage (see thread_identity.cpp).
thread_local CaptureRoute* current_route = nullptr;

// Serialises console writes; recursive so that a thread holding the console
// forever (after a fatal failure) can still write its own report.
std::recursive_mutex& console_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

IoStatus write_all(platform::NativeFile file, std::string_view bytes) {
    std::lock_guard lock(console_mutex());
    return platform::write_all_to(file, bytes);
}

// An unbuffered stream buffer that sends every write through the runner's
// output facility, so routing is decided per write by the writing thread.
class RoutingStreambuf : public std::streambuf {
public:
    explicit RoutingStreambuf(void (*print)(std::string_view)) : print_(print) {}

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        char byte = traits_type::to_char_type(ch);
        print_(std::string_view(&byte, 1));
        return ch;
    }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        print_(std::string_view(bytes, static_cast<std::size_t>(count)));
        return count;
    }

private:
    void (*print_)(std::string_view);
};

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    bytes_.append(bytes);
}

std::string CaptureBuffer::contents() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::string CaptureBuffer::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(bytes_, std::string());
}

bool CaptureBuffer::write_to_console_stdout() const noexcept {
    if (!mutex_.try_lock()) return false;
    (void)platform::write_fully(platform::standard_output(), bytes_);
    mutex_.unlock();
    return true;
}

void set_thread_route(CaptureRoute route) {
    if (!route) {
        delete std::exchange(current_route, nullptr);
    } else if (current_route) {
        *current_route = std::move(route);
    } else {
        current_route = new CaptureRoute(std::move(route));
    }
}

CaptureRoute thread_route() { return current_route ? *current_route : nullptr; }

CaptureRoute take_thread_route() {
    CaptureRoute route = current_route ? std::move(*current_route) : nullptr;
    delete std::exchange(current_route, nullptr);
    return route;
}

CaptureBuffer* abandon_thread_route() noexcept {
    CaptureRoute* holder = std::exchange(current_route, nullptr);
    return holder ? holder->get() : nullptr;
}

void print_stdout(std::string_view bytes) {
    if (current_route) (*current_route)->append(bytes);
    else (void)write_all(platform::standard_output(), bytes);
}

void print_stderr(std::string_view bytes) {
    if (current_route) (*current_route)->append(bytes);
    else (void)write_all(platform::standard_error(), bytes);
}

IoStatus write_console_stdout(std::string_view bytes) { return write_all(platform::standard_output(), bytes); }

IoStatus write_console_stderr(std::string_view bytes) { return write_all(platform::standard_error(), bytes); }

void hold_console_forever() { console_mutex().lock(); }

bool try_hold_console_forever() noexcept { return console_mutex().try_lock(); }

void install_standard_stream_routing() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // Never destroyed: the standard streams flush through them at exit,
        // after function-local statics are gone.
        auto* out = new RoutingStreambuf(print_stdout);
        auto* err = new RoutingStreambuf(print_stderr);
        std::cout.flush();
        std::cerr.flush();
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
        std::clog.rdbuf(err);
    });
}

}  // namespace golden
