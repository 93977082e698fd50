// Case threads are started through the platform because the standard thread
// class cannot choose a stack size.
#include "runner/execution/case_thread.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "runner/base/environment.hpp"

namespace golden {

namespace {

constexpr std::size_t kDefaultStackSize = 2'097'152;

void thread_entry(void* argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
}

}  // namespace

std::size_t case_stack_size() {
    static const std::size_t size = [] {
        auto value = read_environment_variable("TEST_MIN_STACK");
        if (!value) return kDefaultStackSize;
        std::size_t parsed = 0;
        auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), parsed);
        if (error != std::errc() || end != value->data() + value->size()) return kDefaultStackSize;
        // A stack too small for a case would crash the whole run.
        return std::max(parsed, kMinimumCaseStackSize);
    }();
    return size;
}

CaseThread::CaseThread(CaseThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

CaseThread::~CaseThread() { join(); }

Result<CaseThread, IoError> CaseThread::start(std::function<void()> body) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    auto started = start(thread_entry, owned.get());
    if (started.ok()) owned.release();  // the thread owns its body now
    return started;
}

Result<CaseThread, IoError> CaseThread::start(void (*entry)(void*), void* argument) {
    auto started = platform::start_thread(case_stack_size(), entry, argument);
    if (!started) return Err{std::move(started).error()};
    CaseThread thread;
    thread.handle_ = started.value();
    thread.joinable_ = true;
    return thread;
}

void CaseThread::join() {
    if (!joinable_) return;
    platform::join_thread(handle_);
    joinable_ = false;
}

}  // namespace golden
