// Case threads are plain pthreads because the standard thread class cannot
// choose a stack size.
#include "runner/execution/case_thread.hpp"

#include <charconv>
#include <cstdlib>

#include "runner/base/environment.hpp"

namespace golden {

namespace {

constexpr std::size_t kDefaultStackSize = 2'097'152;

void* thread_entry(void* argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

}  // namespace

std::size_t case_stack_size() {
    static const std::size_t size = [] {
        auto value = read_environment_variable("TEST_MIN_STACK");
        if (!value) return kDefaultStackSize;
        std::size_t parsed = 0;
        auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), parsed);
        if (error != std::errc() || end != value->data() + value->size()) return kDefaultStackSize;
        return parsed;
    }();
    return size;
}

CaseThread::CaseThread(CaseThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

CaseThread::~CaseThread() { join(); }

Result<CaseThread, IoError> CaseThread::start(std::function<void()> body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    std::size_t stack = std::max<std::size_t>(case_stack_size(), PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attributes, stack);

    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    CaseThread thread;
    int error = pthread_create(&thread.handle_, &attributes, thread_entry, owned.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) return Err{IoError::from_errno(error)};
    owned.release();  // the thread owns its body now
    thread.joinable_ = true;
    return thread;
}

void CaseThread::join() {
    if (!joinable_) return;
    pthread_join(handle_, nullptr);
    joinable_ = false;
}

}  // namespace golden
