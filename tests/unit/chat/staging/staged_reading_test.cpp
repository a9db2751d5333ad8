/*
 * Checks the life of a staged spreadsheet's single background reading, from handing it to the
 * workers to its delivery on the io loop. Several coroutines can wait for one reading, and
 * cancelling one of them leaves the others waiting. Held workers let a test look at the state
 * before the reading, then release it and run the loop until the result arrives. Dropping the file
 * ends its reading.
 */
#include "core/chat/staging/staged_reading.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <optional>
#include <stop_token>

#include "core/base/work_stopped.hpp"
#include "tests/support/held_workers.hpp"
#include "tests/support/run_loop.hpp"

namespace tavrel {
namespace {

std::shared_ptr<const std::string> bytesOf(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

struct StagedReadingTest : ::testing::Test {
  // Starts awaiting the file's reading; `got` holds it once it came, `failed` a failure.
  void await(const StagedFile& file, std::optional<std::shared_ptr<const FileReading>>& got, bool& failed,
             asio::cancellation_signal* cancel = nullptr) {
    // The handler keeps references to the caller's variables, so these must outlive the last run
    // of the loop. A cancelled wait arrives here as an exception and leaves `got` empty.
    auto done = [&got, &failed](std::exception_ptr failure, std::shared_ptr<const FileReading> reading) {
      if (failure)
        failed = true;
      else
        got = std::move(reading);
    };
    if (cancel)
      asio::co_spawn(io, awaitReading(file), asio::bind_cancellation_slot(cancel->slot(), done));
    else
      asio::co_spawn(io, awaitReading(file), done);
  }

  asio::io_context io;
  test::HeldWorkers workers;
};

TEST_F(StagedReadingTest, EveryWaiterGetsTheOneReadingAndACancelledOneLeavesIt) {
  const auto file =
      stageFile("sales.csv", "text/csv", bytesOf("region,amount\nNorth,10\n"), workers, io.get_executor());
  std::optional<std::shared_ptr<const FileReading>> first, second, cancelled;
  bool firstFailed = false, secondFailed = false, cancelledFailed = false;
  asio::cancellation_signal cancel;
  await(file, first, firstFailed);
  await(file, second, secondFailed);
  await(file, cancelled, cancelledFailed, &cancel);
  // Runs the three coroutines up to the point where they wait; the cancellation below needs the
  // third one to be waiting already.
  test::runReady(io);
  EXPECT_FALSE(first || second || cancelled);  // held: not read yet
  EXPECT_EQ(readingOf(file), nullptr);
  EXPECT_FALSE(readingsDone({file}));

  cancel.emit(asio::cancellation_type::terminal);
  test::runReady(io);
  EXPECT_TRUE(cancelledFailed);  // operation_aborted, while the others still wait

  workers.release();
  ASSERT_TRUE(test::runUntil(io, [&] { return first && second; }));
  EXPECT_FALSE(firstFailed || secondFailed);
  // Compares the pointers, not the contents, so two equal but separate readings would fail.
  EXPECT_EQ(*first, *second);  // one reading, shared
  ASSERT_TRUE((*first)->read());
  EXPECT_EQ((*first)->profile->rowCount, 1u);
  EXPECT_EQ((*first)->contents->headers(), (std::vector<std::string>{"region", "amount"}));
  EXPECT_EQ(readingOf(file), first->get());
  EXPECT_TRUE(readingsDone({file}));
  EXPECT_EQ(workers.given(), 1u);
}

TEST_F(StagedReadingTest, OnlySpreadsheetsAreReadAndAnUnreadableOneSaysWhy) {
  const auto pdf = stageFile("guide.pdf", "application/pdf", bytesOf("%PDF"), workers, io.get_executor());
  const auto book = stageFile("book.xlsx", "", bytesOf("not a workbook"), workers, io.get_executor());
  EXPECT_FALSE(pdf.reading);
  EXPECT_EQ(workers.given(), 1u);
  workers.release();
  // The pdf has no reading and must count as done, otherwise this wait would never end. The
  // unreadable book also counts as done: its failure is stored in the reading as a result.
  ASSERT_TRUE(test::runUntil(io, [&] { return readingsDone({pdf, book}); }));
  const auto* reading = readingOf(book);
  ASSERT_NE(reading, nullptr);
  EXPECT_FALSE(reading->read());
  EXPECT_FALSE(reading->contents);
  EXPECT_FALSE(reading->error.empty());  // the workbook reader's message
}

// Once no one holds the file, its reading stops where it is and nothing comes back.
TEST_F(StagedReadingTest, AFileLetGoStopsItsReading) {
  auto file = stageFile("sales.csv", "text/csv", bytesOf("x\n1\n"), workers, io.get_executor());
  const std::weak_ptr<StagedReading> reading = file.reading;
  file = StagedFile{};
  // The work is still held by the workers here, so this also proves that it does not own the
  // reading.
  EXPECT_TRUE(reading.expired());
  workers.release();
  // Joining first matters: after it no worker can still post, so an empty poll proves that nothing
  // came back.
  workers.join();
  EXPECT_EQ(io.poll(), 0u);  // it posted nothing back

  // The same bytes are read once before the stop and once after it, so the exception can come only
  // from the stop request.
  std::stop_source stop;
  EXPECT_TRUE(readSpreadsheet("a.csv", bytesOf("x\n1\n"), stop.get_token()).read());
  stop.request_stop();
  EXPECT_THROW(readSpreadsheet("a.csv", bytesOf("x\n1\n"), stop.get_token()), WorkStopped);
}

}  // namespace
}  // namespace tavrel
