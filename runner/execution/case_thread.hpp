// CaseThread: a new thread for one case, with the case's stack size. A
// refusal for the moment (the system's would-block error) is told apart from
// other failures, so the runner can run the case on its own thread instead.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "runner/values/io_error.hpp"
#include "runner/values/result.hpp"
#include "runner/platform/threads.hpp"

namespace golden {

// The smallest stack a case thread gets: enough for a case body with its
// checks, failure report and backtrace, also under the sanitizers.
inline constexpr std::size_t kMinimumCaseStackSize = 512 * 1024;
// The stack size of case threads unless one is asked for.
inline constexpr std::size_t kDefaultCaseStackSize = 2'097'152;

// The stack size of case threads: the asked size (TEST_MIN_STACK's byte
// count) raised to kMinimumCaseStackSize, else 2,097,152 bytes.
std::size_t case_stack_size(std::optional<std::size_t> asked);

class CaseThread {
public:
    CaseThread(CaseThread&& other) noexcept;
    CaseThread& operator=(CaseThread&&) = delete;
    ~CaseThread();  // joins when still joinable

    // Starts `body` on a new thread. WouldBlock errors mean "no thread for now".
    static Result<CaseThread, IoError> start(std::size_t stack_size, std::function<void()> body);
    // Starts `entry(argument)` on a new thread, allocating nothing for the
    // body; `argument` must outlive the thread.
    static Result<CaseThread, IoError> start(std::size_t stack_size, void (*entry)(void*), void* argument);

    // Waits until the thread has ended.
    void join();

private:
    CaseThread() = default;
    platform::NativeThread handle_{};
    bool joinable_ = false;
};

}  // namespace golden
