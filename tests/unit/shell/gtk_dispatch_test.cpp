#include "shell/desktop/gtk_dispatch.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace tavrel::test {
namespace {

// Work handed over from another thread runs on the GTK thread, even at a moment when the GTK
// thread holds no claim on its main context (between two iterations of its loop), which another
// thread could take and run the work itself.
TEST(InvokeOnGtk, WorkFromAnotherThreadRunsOnTheGtkThread) {
  const auto gtkThread = std::this_thread::get_id();
  std::thread::id ranOn;
  bool ran = false;
  std::thread([&] { invokeOnGtk([&] { ranOn = std::this_thread::get_id(), ran = true; }); }).join();
  while (!ran) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(ranOn, gtkThread);
}

TEST(InvokeOnGtk, WorkFromTheGtkThreadRunsAtOnce) {
  bool ran = false;
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  invokeOnGtk([&] { ran = true; });
  g_main_context_release(nullptr);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tavrel::test
