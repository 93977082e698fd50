// ResultQueue: many case threads hand in results, the run driver alone
// receives them, waiting either without a limit or until a deadline. Room for
// every result is made before the first case starts, so handing one in never
// allocates: a case thread out of memory can still hand in its result.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace golden {

template <class T>
class ResultQueue {
public:
    // Makes room for `count` values in all: the receiver's side, where a
    // failure is the run's own error.
    void reserve(std::size_t count) {
        std::lock_guard lock(mutex_);
        items_.reserve(count);
    }

    // Never fails within the reserved room (T moves without throwing) and
    // never blocks for long, so a case abandoned by a run that stopped early
    // can still hand in its result.
    void send(T value) {
        static_assert(std::is_nothrow_move_constructible_v<T>);
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(value));
        }
        ready_.notify_one();
    }

    T receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return next_ < items_.size(); });
        return pop_front();
    }

    // The next value, or nothing when `deadline` passed first.
    template <class Clock, class Duration>
    std::optional<T> receive_until(std::chrono::time_point<Clock, Duration> deadline) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_until(lock, deadline, [&] { return next_ < items_.size(); })) return std::nullopt;
        return pop_front();
    }

private:
    // Values are taken by position and never erased, so that the room made
    // by reserve is never given back or moved.
    T pop_front() { return std::move(items_[next_++]); }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<T> items_;
    std::size_t next_ = 0;  // the first value not yet received
};

}  // namespace golden
