/*
 * Checks both directions of the exchange that decides whether a turn needs a question first.
 * evaluateBody turns a GateTurn into the request body, and gateResultOf reads a reply into a
 * state, a decision and an execution request. The request tests compare whole JSON values, so an
 * extra field fails them too. The reply tests feed odd shapes, which must read as missing parts,
 * not as errors.
 */
#include "core/chat/decision_gate.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Each message also carries usage, so the comparison of the body proves that just role and content
// are sent.
ChatMessage said(std::string role, std::string content) {
  ChatMessage message;
  message.role = std::move(role);
  message.content = std::move(content);
  message.usage = {{"totalTokens", 5}};
  return message;
}

TEST(EvaluateBody, CarriesTheTurnAndTheLastEightMessages) {
  GateTurn turn{.message = "what is this?", .mode = "agent"};
  turn.attachments.push_back({.name = "notes.txt", .kind = "document", .mimeType = "text/plain", .size = 12});
  turn.sources = {{"Orders", true}, {"Manual.pdf", false}};
  // Ten messages go in and the last eight must come out in their old order: m1 and m2 are dropped,
  // and the history begins with m3, which has an odd number and so is the user's.
  for (int i = 1; i <= 10; ++i)
    turn.history.push_back(said(i % 2 ? "user" : "assistant", "m" + std::to_string(i)));
  auto body = evaluateBody(turn);
  // Being a comparison of the whole body, this also proves that option, conversationId and state
  // are absent when the turn has none.
  EXPECT_EQ(
      body,
      (json{{"message", "what is this?"},
            {"workspaceId", "all"},
            {"mode", "agent"},
            {"attachments",
             {{{"name", "notes.txt"},
               {"kind", "document"},
               {"mimeType", "text/plain"},
               {"size", 12},
               {"contexts", json::array()}}}},
            {"sources",
             {{{"name", "Orders"}, {"structured", true}}, {{"name", "Manual.pdf"}, {"structured", false}}}},
            {"history",
             {{{"role", "user"}, {"content", "m3"}},
              {{"role", "assistant"}, {"content", "m4"}},
              {{"role", "user"}, {"content", "m5"}},
              {{"role", "assistant"}, {"content", "m6"}},
              {{"role", "user"}, {"content", "m7"}},
              {{"role", "assistant"}, {"content", "m8"}},
              {{"role", "user"}, {"content", "m9"}},
              {{"role", "assistant"}, {"content", "m10"}}}}}));

  // Answering a decision: the option, the conversation and its state go along.
  GateTurn answer{
      .message = "", .option = "usage:data", .conversationId = "c/1", .mode = "chat", .state = {{"turn", 2}}};
  body = evaluateBody(answer);
  // The message is sent even when empty, because here the chosen option carries the answer. An
  // empty history is likewise sent as an empty list, not left out.
  EXPECT_EQ(body["message"], "");
  EXPECT_EQ(body["option"], "usage:data");
  EXPECT_EQ(body["conversationId"], "c/1");
  EXPECT_EQ(body["state"], (json{{"turn", 2}}));
  EXPECT_EQ(body["history"], json::array());
  EXPECT_FALSE(body.contains("state") && body["state"].is_null());
  // Without a state or a conversation the fields are left out altogether, not sent as null.
  EXPECT_FALSE(evaluateBody(GateTurn{.mode = "chat"}).contains("state"));
  EXPECT_FALSE(evaluateBody(GateTurn{.mode = "chat"}).contains("conversationId"));
}

TEST(GateResultOf, ReadsStateDecisionAndExecutionRequestLeniently) {
  // Only a reply that is not an object gives no result. An empty object is a valid reply in which
  // every part is missing.
  EXPECT_EQ(gateResultOf(json::array()), std::nullopt);
  EXPECT_EQ(gateResultOf("text"), std::nullopt);

  auto empty = gateResultOf(json::object());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->state.is_null());
  EXPECT_TRUE(empty->decision.is_null());
  EXPECT_FALSE(empty->executionRequest);

  auto result = gateResultOf({{"state", {{"turn", 1}}},
                              {"decision", nullptr},
                              {"execution_request",
                               {{"message", "Import it"},
                                {"files_required", {"a.csv", 7, "b.pdf"}},
                                {"contexts", {"organisational"}}}}});
  // Stops the test before the pointers below are followed into an empty optional.
  ASSERT_TRUE(result && result->executionRequest);
  EXPECT_EQ(result->state, (json{{"turn", 1}}));
  EXPECT_TRUE(result->decision.is_null());
  EXPECT_EQ(result->executionRequest->message, "Import it");
  // The 7 is skipped because it is not text; the names around it are kept in order.
  EXPECT_EQ(result->executionRequest->filesRequired, (std::vector<std::string>{"a.csv", "b.pdf"}));
  EXPECT_EQ(result->executionRequest->contexts, (std::vector<std::string>{"organisational"}));

  // A decision that is not a record and a request without words count as none.
  result = gateResultOf({{"state", "odd"}, {"decision", "ask"}, {"execution_request", {{"message", ""}}}});
  // The execution request itself is still there, since it was an object; it is its empty message
  // that reads as nullopt, and the missing list of files as an empty one.
  ASSERT_TRUE(result && result->executionRequest);
  EXPECT_TRUE(result->state.is_null());
  EXPECT_TRUE(result->decision.is_null());
  EXPECT_EQ(result->executionRequest->message, std::nullopt);
  EXPECT_TRUE(result->executionRequest->filesRequired.empty());
}

}  // namespace
}  // namespace tavrel
