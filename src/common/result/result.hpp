/*
 * Result holds a T at variant index 0 or an E at index 1. Only a Failure, usually made by fail(),
 * selects the error side, so even when T and E are the same type a plain value is a success.
 * value() and error() assert the matching side, and their rvalue overloads move out of the
 * variant.
 */
#pragma once
// A value or an error, the way every module boundary reports failure.
// Errors are plain texts unless a module needs more (see IoError).

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zelvora {

template <class E>
struct Failure {
    E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

// A string literal gets a Failure holding std::string rather than a pointer; for equal matches,
// the non-template overload is preferred over the template above.
inline Failure<std::string> fail(const char* text) { return {std::string(text)}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    // Enabled only when U converts to E; the error is moved out of the Failure into the variant.
    template <class U, std::enable_if_t<std::is_convertible_v<U, E>, int> = 0>
    Result(Failure<U> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }

    E& error() & {
        assert(!ok());
        return std::get<1>(state_);
    }
    const E& error() const& {
        assert(!ok());
        return std::get<1>(state_);
    }
    E&& error() && {
        assert(!ok());
        return std::get<1>(std::move(state_));
    }

private:
    std::variant<T, E> state_;
};

// Success without a value.
struct Done {};

// Status carries the empty Done on success, returned as `done`.
template <class E = std::string>
using Status = Result<Done, E>;

inline constexpr Done done{};

}  // namespace zelvora
