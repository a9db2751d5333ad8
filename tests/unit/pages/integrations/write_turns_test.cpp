/*
 * Runs three coroutines on one io_context to show that WriteTurns lets one holder through at a
 * time, in the order of asking, and passes over a cancelled waiter. io.poll() runs only what is
 * ready and returns, so the log can be checked between steps.
 */
#include "core/pages/integrations/write_turns.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/detached.hpp>
#include <vector>

namespace tavrel {
namespace {

TEST(WriteTurns, OneWriterAtATimeInTheOrderTheyAsked) {
  asio::io_context io;
  WriteTurns turns(io.get_executor());
  std::vector<std::string> log;
  // Turns are kept outside the coroutines, so a turn lasts until the test resets it, not until its
  // writer returns.
  std::optional<WriteTurns::Turn> held[3];
  asio::cancellation_signal cancelSecond;
  // The lambda must stay a named local: its coroutines use its captures after the call has
  // returned.
  const auto writer = [&](int index) -> Task<void> {
    held[index].emplace(co_await turns.next());
    log.push_back("took " + std::to_string(index));
  };
  asio::co_spawn(io, writer(0), asio::detached);
  asio::co_spawn(io, writer(1), asio::bind_cancellation_slot(cancelSecond.slot(), asio::detached));
  asio::co_spawn(io, writer(2), asio::detached);
  io.poll();
  EXPECT_EQ(log, std::vector<std::string>{"took 0"});
  cancelSecond.emit(asio::cancellation_type::terminal);  // a writer that went away takes no turn
  io.poll();
  EXPECT_EQ(log, std::vector<std::string>{"took 0"});
  // Ending the first turn wakes writer 2, since writer 1 has left the queue.
  held[0].reset();
  io.poll();
  EXPECT_EQ(log, (std::vector<std::string>{"took 0", "took 2"}));
}

}  // namespace
}  // namespace tavrel
