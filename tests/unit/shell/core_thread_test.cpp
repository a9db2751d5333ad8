/*
 * Follows one CoreThread from start to join and checks that building, posted work, closing and
 * destroying all happen on the same thread, in that order. The plain variables are shared without
 * a lock, so each is read only after start, the future or join has made its write visible.
 */
#include "shell/common/core_thread.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace tavrel {
namespace {

std::size_t stackSize() {
  pthread_attr_t attributes;
  // Fills in the attributes of the running thread; they must be destroyed afterwards.
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(CoreThread, BuildsOnItsOwnBigStackThenRunsTheLoopUntilStopped) {
  CoreThread core;
  std::thread::id builtOn, ranOn, closedOn, destroyedOn;
  std::size_t stack = 0;
  core.start([&] {
    builtOn = std::this_thread::get_id();
    stack = stackSize();
  });
  EXPECT_NE(builtOn, std::this_thread::get_id());
  EXPECT_GE(stack, CoreThread::kStackBytes);

  std::promise<void> ran;
  asio::post(core.io(), [&] {
    ranOn = std::this_thread::get_id();
    ran.set_value();
  });
  // Waits before stopping, so the posted work has surely run.
  ran.get_future().wait();
  std::vector<std::string> order;
  core.stop(
      [&] {
        closedOn = std::this_thread::get_id();
        order.push_back("close");
      },
      [&] {
        destroyedOn = std::this_thread::get_id();
        order.push_back("destroy");
      });
  core.join();
  EXPECT_EQ(ranOn, builtOn);
  EXPECT_EQ(closedOn, builtOn);
  EXPECT_EQ(destroyedOn, builtOn);
  EXPECT_EQ(order, (std::vector<std::string>{"close", "destroy"}));
}

TEST(CoreThread, AFailedBuildIsRethrownToTheStarter) {
  CoreThread core;
  try {
    // The exception crosses from the core's thread to the caller of start.
    core.start([] { throw std::runtime_error("no configuration"); });
    FAIL() << "the failure was not reported";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no configuration");
  }
}

}  // namespace
}  // namespace tavrel
