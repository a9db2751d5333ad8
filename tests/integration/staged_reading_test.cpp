#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/chat/chat_hand_off.hpp"
#include "tests/integration/chat_fixture.hpp"
#include "tests/support/held_workers.hpp"

namespace tavrel::test {
namespace {

using ::testing::HasSubstr;

// The chat on an App whose worker threads hold back every reading until the test releases it:
// what the core does meanwhile is what it does while a large workbook is being read.
class StagedReadingTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    app = std::make_unique<App>(io, sandboxConfig(), credentials, clock, ":memory:", nullptr, &workers);
    signIn(*app);
    open("/");
    intent("mode", {{"mode", "chat"}});
  }
  void TearDown() override {
    ChatFixture::TearDown();
    app.reset();  // before the workers it was given
  }
  int gateCalls() const { return sandbox->requestCount("/api/conversation/evaluate"); }

  HeldWorkers workers;
};

TEST_F(StagedReadingTest, AnAnswerStreamsOnWhileAFileIsReadAndTheSendWaitsForTheReading) {
  sandbox->scriptAgent(json::array({{{"delayMs", 40}}}));
  submit("How are sales?");
  ASSERT_TRUE(waitFor([&] { return !live()["bubble"].empty(); }));
  attach({csvFile()});
  ASSERT_EQ(workers.given(), 1u);
  // The answer's next frames and its end are handled while the file is still unread.
  const auto frame = live().dump();
  ASSERT_TRUE(waitFor([&] { return live().dump() != frame; }));
  ASSERT_TRUE(waitForMessages(2));
  EXPECT_FALSE(messages()[1]["error"].get<bool>());

  // A send with the file waits for its reading without holding up the core: the decision gate
  // is not asked yet, and Stop ends the wait, leaving the words and the file in the composer.
  submit("What is in this file?");
  ASSERT_TRUE(waitFor([&] { return live()["working"].is_object(); }));
  EXPECT_EQ(state()["composer"]["busy"], true);
  intent("stop");
  EXPECT_TRUE(idle());
  EXPECT_EQ(state()["composer"]["input"], "What is in this file?");
  EXPECT_EQ(state()["composer"]["staged"].size(), 1u);
  workers.release();
  runReady(io);
  EXPECT_EQ(gateCalls(), 0);  // the stopped send is gone

  // Sent again once read: the gate is told the file's facts from that one reading.
  intent("send");
  ASSERT_TRUE(waitForMessages(4));
  EXPECT_EQ(gateCalls(), 1);
  const auto attachment = gateBody()["attachments"][0];
  EXPECT_EQ(attachment["rowCount"], 3);
  EXPECT_EQ(attachment["headers"], json::array({"region", "amount"}));
  EXPECT_EQ(workers.given(), 1u);
}

TEST_F(StagedReadingTest, AStagedFileIsReadOnceForTheGateTheCardTheImportAndItsQuestion) {
  sandbox->script("/api/conversation/evaluate", "POST",
                  json::array({{{"status", 500}, {"body", json::object()}}}));
  attach({csvFile("regions.csv")});
  submit("What stands out?");
  ASSERT_TRUE(waitFor([&] { return live()["working"].is_object(); }));
  EXPECT_EQ(gateCalls(), 0);
  workers.release();
  // The gate fails: the card opens on the same file, its profile already read.
  ASSERT_TRUE(waitFor([&] {
    const auto& card = state()["cards"]["importChoice"];
    return card.is_object() && card["detectedFields"].is_object() && idle();
  }));
  EXPECT_EQ(state()["cards"]["importChoice"]["files"][0]["detail"], "3 rows · 2 fields");
  intent("import");
  ASSERT_TRUE(waitForMessages(3));
  EXPECT_THAT(said()[0], HasSubstr("3 of 3 rows, 2 fields"));
  EXPECT_THAT(agentBody()["context"].get<std::string>(),
              HasSubstr("Rows: 3 (3 stored for querying); fields: 2"));
  EXPECT_EQ(workers.given(), 1u);
}

// Files handed over by another page are read once the chat stages them; the card waits for them
// without holding up the core.
TEST_F(StagedReadingTest, HandedOffFilesAreReadOnceWhileTheCardWaits) {
  auto file = csvFile("kept.csv");
  handOffToChat(*view, {std::move(file)}, "Summarise kept.csv", "data");
  follow();
  ASSERT_EQ(workers.given(), 1u);
  ASSERT_TRUE(state()["cards"]["importChoice"].is_object());
  runReady(io);
  EXPECT_EQ(state()["cards"]["importChoice"]["files"][0]["detail"], "document");  // not read yet
  workers.release();
  ASSERT_TRUE(
      waitFor([&] { return state()["cards"]["importChoice"]["files"][0]["detail"] == "3 rows · 2 fields"; }));
  EXPECT_EQ(workers.given(), 1u);
}

}  // namespace
}  // namespace tavrel::test
