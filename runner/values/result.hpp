// Result<T, E>: a value or an error, the way the runner hands back the outcome
// of its own work without exceptions.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace golden {

// Wraps an error so that Result<T, E> can be built from it even when T and E
// could be confused.
template <class E>
struct Err {
    // A constructor, not aggregate initialization, so that Err(error) also
    // compiles with clang 14, which the fuzz build uses.
    explicit Err(E failure) : error(std::move(failure)) {}
    E error;
};

template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class F>
        requires std::is_convertible_v<F, E>
    Result(Err<F> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }

    E& error() & { return std::get<1>(state_); }
    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

}  // namespace golden
