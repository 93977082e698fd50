// Case threads are started through the platform because the standard thread
// class cannot choose a stack size.
#include "runner/execution/case_thread.hpp"

#include <algorithm>

namespace golden {

namespace {

void thread_entry(void* argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
}

}  // namespace

std::size_t case_stack_size(std::optional<std::size_t> asked) {
    if (!asked) return kDefaultCaseStackSize;
    // A stack too small for a case would crash the whole run.
    return std::max(*asked, kMinimumCaseStackSize);
}

CaseThread::CaseThread(CaseThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

CaseThread::~CaseThread() { join(); }

Result<CaseThread, IoError> CaseThread::start(std::size_t stack_size, std::function<void()> body) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    auto started = start(stack_size, thread_entry, owned.get());
    if (started.ok()) owned.release();  // the thread owns its body now
    return started;
}

Result<CaseThread, IoError> CaseThread::start(std::size_t stack_size, void (*entry)(void*), void* argument) {
    auto started = platform::start_thread(stack_size, entry, argument);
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
