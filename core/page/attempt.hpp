#pragma once
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/platform/asio.hpp"
#include "core/services/failure_text.hpp"

namespace tavrel {

// The failure as an `E` when it is one, else nullopt.
template <class E>
std::optional<E> failureAs(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    std::rethrow_exception(failure);
  } catch (const E& e) {
    return e;
  } catch (...) {
  }
  return std::nullopt;
}

// What an awaited task gave: its value, or the failure it ended with. The code that acts on the
// failure then runs outside any `catch` block, where g++ 12 must not meet a co_await.
template <class T>
class Attempt {
 public:
  explicit Attempt(T value) : value_(std::move(value)) {}
  explicit Attempt(std::exception_ptr failure) : failure_(std::move(failure)) {}

  explicit operator bool() const { return !failure_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::exception_ptr& failure() const { return failure_; }
  // What the user reads about the failure (see failureText).
  std::string failureText(std::string_view fallback) const { return tavrel::failureText(failure_, fallback); }
  // The failure as an `E`, nullopt when it is none (or there was none).
  template <class E>
  std::optional<E> failureAs() const {
    return tavrel::failureAs<E>(failure_);
  }

 private:
  std::optional<T> value_;
  std::exception_ptr failure_;
};

template <>
class Attempt<void> {
 public:
  Attempt() = default;
  explicit Attempt(std::exception_ptr failure) : failure_(std::move(failure)) {}

  explicit operator bool() const { return !failure_; }
  const std::exception_ptr& failure() const { return failure_; }
  std::string failureText(std::string_view fallback) const { return tavrel::failureText(failure_, fallback); }
  // The failure as an `E`, nullopt when it is none (or there was none).
  template <class E>
  std::optional<E> failureAs() const {
    return tavrel::failureAs<E>(failure_);
  }

 private:
  std::exception_ptr failure_;
};

// Any failure at all: what `attempt` takes as a value unless told a type.
struct AnyFailure {};

// Awaits `task` and hands back its value or its failure instead of throwing:
//   auto loaded = co_await attempt(endpoints_.loadConversationMessages(id));
//   if (!ticket.current()) co_return;
//   if (!loaded) co_return showNotice(loaded.failureText("Could not load this conversation"));
// `attempt<ApiError>(task)` takes only that type of failure as a value; any other goes on.
template <class E = AnyFailure, class T>
Task<Attempt<T>> attempt(Task<T> task) {
  std::exception_ptr failure;
  if constexpr (std::is_same_v<E, AnyFailure>) {
    try {
      co_return Attempt<T>(co_await std::move(task));
    } catch (...) {
      failure = std::current_exception();
    }
  } else {
    try {
      co_return Attempt<T>(co_await std::move(task));
    } catch (const E&) {
      failure = std::current_exception();
    }
  }
  co_return Attempt<T>(std::move(failure));
}

template <class E = AnyFailure>
Task<Attempt<void>> attempt(Task<void> task) {
  std::exception_ptr failure;
  if constexpr (std::is_same_v<E, AnyFailure>) {
    try {
      co_await std::move(task);
    } catch (...) {
      failure = std::current_exception();
    }
  } else {
    try {
      co_await std::move(task);
    } catch (const E&) {
      failure = std::current_exception();
    }
  }
  co_return failure ? Attempt<void>(std::move(failure)) : Attempt<void>();
}

}  // namespace tavrel
