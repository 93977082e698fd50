// ResultQueue: many case threads hand in results, the run driver alone
// receives them, waiting either without a limit or until a deadline. The
// driver never has more cases running than it made room for, and a case is
// running until its result is received, so the queue is a ring of that many
// slots made before the first case starts: handing a result in never
// allocates (a case thread out of memory can still hand in its result), and
// the room does not grow with the number of cases in the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace golden {

template <class T>
class ResultQueue {
public:
    // Makes room for `count` values waiting at once: the receiver's side,
    // where a failure is the run's own error.
    void reserve(std::size_t count) {
        std::lock_guard lock(mutex_);
        if (count > slots_.size()) grow(count);
    }

    // Never fails within the reserved room (T moves without throwing) and
    // never blocks for long, so a case abandoned by a run that stopped early
    // can still hand in its result. More values waiting than the room made
    // would be the driver's fault; they are kept all the same.
    void send(T value) {
        static_assert(std::is_nothrow_move_constructible_v<T>);
        {
            std::lock_guard lock(mutex_);
            if (waiting_ == slots_.size()) grow(slots_.empty() ? 1 : 2 * slots_.size());
            slots_[(first_ + waiting_) % slots_.size()].emplace(std::move(value));
            ++waiting_;
        }
        ready_.notify_one();
    }

    T receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return waiting_ > 0; });
        return pop_front();
    }

    // The next value, or nothing when `deadline` passed first.
    template <class Clock, class Duration>
    std::optional<T> receive_until(std::chrono::time_point<Clock, Duration> deadline) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_until(lock, deadline, [&] { return waiting_ > 0; })) return std::nullopt;
        return pop_front();
    }

    // How many values fit without the ring growing.
    std::size_t room() {
        std::lock_guard lock(mutex_);
        return slots_.size();
    }

private:
    T pop_front() {
        std::optional<T>& slot = slots_[first_];
        T value = std::move(*slot);
        slot.reset();
        first_ = (first_ + 1) % slots_.size();
        --waiting_;
        return value;
    }

    // Moves the waiting values, in order, into a ring of `count` slots.
    void grow(std::size_t count) {
        std::vector<std::optional<T>> larger(count);
        for (std::size_t i = 0; i < waiting_; ++i) larger[i] = std::move(slots_[(first_ + i) % slots_.size()]);
        slots_ = std::move(larger);
        first_ = 0;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::optional<T>> slots_;
    std::size_t first_ = 0;    // the slot of the first value not yet received
    std::size_t waiting_ = 0;  // values handed in and not yet received
};

}  // namespace golden
