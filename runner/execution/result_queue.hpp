// ResultQueue: many case threads hand in results, the run driver alone
// receives them, waiting either without a limit or until a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace golden {

template <class T>
class ResultQueue {
public:
    // Never fails and never blocks for long, so a case abandoned by a run
    // that stopped early can still hand in its result.
    void send(T value) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(value));
        }
        ready_.notify_one();
    }

    T receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !items_.empty(); });
        return pop_front();
    }

    // The next value, or nothing when `deadline` passed first.
    template <class Clock, class Duration>
    std::optional<T> receive_until(std::chrono::time_point<Clock, Duration> deadline) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_until(lock, deadline, [&] { return !items_.empty(); })) return std::nullopt;
        return pop_front();
    }

private:
    T pop_front() {
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
};

}  // namespace golden
