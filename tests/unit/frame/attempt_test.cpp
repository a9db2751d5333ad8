/*
 * Checks that attempt turns the outcome of a task into a value that can be tested, for tasks with
 * and without a result. Small coroutines succeed or throw on request, and run drives them to the
 * end on an io_context. failureText then chooses between the error's own words and the caller's
 * fallback.
 */
#include "core/page/attempt.hpp"

#include <gtest/gtest.h>

#include "core/services/api_error.hpp"
#include "tests/support/run_loop.hpp"

namespace tavrel {
namespace {

Task<int> answer(std::exception_ptr failure) {
  if (failure) std::rethrow_exception(failure);
  co_return 42;
}

Task<void> nothing(std::exception_ptr failure) {
  if (failure) std::rethrow_exception(failure);
  co_return;
}

template <class T>
T run(asio::io_context& io, Task<T> task) {
  std::optional<T> result;
  auto keep = [](Task<T> inner, std::optional<T>& out) -> Task<void> {
    out.emplace(co_await std::move(inner));
  };
  asio::co_spawn(io, keep(std::move(task), result), asio::detached);
  test::runReady(io);
  // The task must have finished by now, because dereferencing an empty optional is undefined.
  return std::move(*result);
}

TEST(Attempt, HandsBackTheValueOrTheFailureWithoutThrowing) {
  asio::io_context io;
  auto value = run(io, attempt(answer(nullptr)));
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 42);

  auto failed = run(io, attempt(answer(std::make_exception_ptr(ApiError("Invalid credentials", 401)))));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.failureText("Authentication failed"), "Invalid credentials");

  auto done = run(io, attempt(nothing(nullptr)));
  EXPECT_TRUE(done);
  // A logic_error's text is internal, so the fallback is used, unlike the ApiError message above.
  auto broken = run(io, attempt(nothing(std::make_exception_ptr(std::logic_error("vector::at")))));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.failureText("Could not save"), "Could not save");
}

}  // namespace
}  // namespace tavrel
