// The order in which the core's messages reach the desktop window's view: what something waits
// on goes ahead of the states queued before it.
#include "shell/desktop/delivery_queue.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Batch = std::vector<std::string>;

TEST(DeliveryQueue, RequestsGoAheadOfQueuedStatesAndEachLaneKeepsItsOrder) {
  DeliveryQueue queue;
  queue.post("large state");
  queue.post("state 2");
  queue.postAhead("request 1");
  queue.post("state 3");
  queue.postAhead("fetch cancel");
  EXPECT_EQ(queue.take(), (Batch{"request 1", "fetch cancel", "large state", "state 2", "state 3"}));
  EXPECT_EQ(queue.take(), Batch{});
}

TEST(DeliveryQueue, OnlyTheFirstMessageOfABatchAsksForADelivery) {
  DeliveryQueue queue;
  EXPECT_TRUE(queue.post("state 1"));
  EXPECT_FALSE(queue.postAhead("request 1"));
  EXPECT_FALSE(queue.post("state 2"));
  EXPECT_EQ(queue.take(), (Batch{"request 1", "state 1", "state 2"}));
  // A request after the batch went out starts the next one, ahead of the state behind it.
  EXPECT_TRUE(queue.postAhead("request 2"));
  EXPECT_FALSE(queue.post("state 3"));
  EXPECT_EQ(queue.take(), (Batch{"request 2", "state 3"}));
  EXPECT_TRUE(queue.post("state 4"));
}

}  // namespace
}  // namespace tavrel
