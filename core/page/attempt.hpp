#pragma once
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/platform/asio.hpp"
#include "core/services/failure_text.hpp"

namespace tavrel {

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

 private:
  std::exception_ptr failure_;
};

// Awaits `task` and hands back its value or its failure instead of throwing:
//   auto loaded = co_await attempt(endpoints_.loadConversationMessages(id));
//   if (!ticket.current()) co_return;
//   if (!loaded) co_return showNotice(loaded.failureText("Could not load this conversation"));
template <class T>
Task<Attempt<T>> attempt(Task<T> task) {
  std::exception_ptr failure;
  try {
    co_return Attempt<T>(co_await std::move(task));
  } catch (...) {
    failure = std::current_exception();
  }
  co_return Attempt<T>(std::move(failure));
}

inline Task<Attempt<void>> attempt(Task<void> task) {
  std::exception_ptr failure;
  try {
    co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  co_return failure ? Attempt<void>(std::move(failure)) : Attempt<void>();
}

}  // namespace tavrel
