/*
 * Exercises the client's conversation calls, the decision service and the chat's state keeper
 * against a sandbox server, from listing and loading up to moving a draft to its permanent id.
 * Tests usually create a real conversation with stream(), then call the client through run() and
 * compare what came back with what the sandbox counted or received. Where the server's own answer
 * would not reach a branch, script() queues canned answers for a path and method. Two error styles
 * are pinned down: the listing, loading, renaming and deleting calls throw a ConversationError,
 * while state reads and status writes absorb failures. The keeper tests add a local cache and
 * drive coroutines on io by hand, because the order of cache, request and answer is what they
 * check.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/chat/conversation_state.hpp"
#include "core/chat/conversation_state_keeper.hpp"
#include "tests/integration/agent_fixture.hpp"

namespace tavrel::test {
namespace {

using ConversationEndpointsTest = AgentFixture;
using ConversationStateTest = AgentFixture;

// Turns the outcome of a call into text, so that success and failure compare with one EXPECT_EQ.
// Other exception types pass through and fail the test, which keeps a wrong error class from
// looking like a wrong message.
std::string failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ConversationError& e) {
    return e.what();
  }
  return "(no failure)";
}

// Keeps the list's order, so comparing the result checks sorting and merging as well as
// membership.
std::vector<std::string> idsOf(const std::vector<ConversationSummary>& list) {
  std::vector<std::string> ids;
  for (const auto& summary : list) ids.push_back(summary.id);
  return ids;
}

// The "Listed " prefix marks a name as coming from the listing; a merged entry that took its name
// from a document will not have it.
json summaries(const std::vector<std::string>& ids) {
  json data = json::array();
  for (const auto& id : ids) data.push_back({{"id", id}, {"name", "Listed " + id}});
  return data;
}

// Both ends are included: numbered(2, 49) gives 48 ids, s2 to s49.
std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> ids;
  for (int i = from; i <= to; ++i) ids.push_back("s" + std::to_string(i));
  return ids;
}

// Fifty listed records are the point at which the client also asks for the conversation documents.
// The test covers 49 records, 50 records, and 50 records with the document request failing. A
// separate account holds just the two conversations a and b, so the documents that join the list
// are known exactly.
TEST_F(ConversationEndpointsTest, FiftyListedConversationsAreMergedWithTheDocuments) {
  MemoryCredentialStore store;
  auto other = newSignedInApp(store);
  const auto a =
      stream({.message = "First question", .source = "tavrel-agent"}, other.get()).completions.at(0);
  const auto b =
      stream({.message = "Second question", .source = "tavrel-agent"}, other.get()).completions.at(0);
  auto conversations = endpoints(*other);

  auto fewer = numbered(1, 49);
  // A blank id is passed through while no merge takes place, so the expected list keeps it.
  fewer[3] = "";
  sandbox->script("/api/ai/chat/conversations", "GET",
                  json::array({{{"body", {{"data", summaries(fewer)}}}}}));
  EXPECT_EQ(idsOf(run(conversations.listConversations("chat,tavrel-agent"))), fewer);
  // Below the threshold the documents must not be requested; the later count of 1 relies on this
  // starting at zero.
  EXPECT_EQ(sandbox->requestCount(conversationDocumentsPath()), 0);

  // A listed id takes the document's contents in its place; documents not listed follow.
  auto fifty = numbered(2, 49);
  // 48 numbered ids plus a's id and a blank one make 50 records. The blank counts towards the
  // threshold although the merge then drops it.
  fifty.insert(fifty.begin(), {a.conversationId, ""});
  sandbox->script("/api/ai/chat/conversations", "GET",
                  json::array({{{"body", {{"conversations", summaries(fifty)}}}}}));
  const auto merged = run(conversations.listConversations("chat,tavrel-agent"));
  // a keeps its place at the front, the blank id is gone, and b, which the listing did not name,
  // comes after s49: 50 entries again, but not the same 50.
  auto want = numbered(2, 49);
  want.insert(want.begin(), a.conversationId);
  want.push_back(b.conversationId);
  EXPECT_EQ(idsOf(merged), want);
  EXPECT_EQ(merged.front().name, "First question");
  EXPECT_EQ(merged.front().source, "tavrel-agent");
  // The scripted records hold an id and a name and no times, so a real timestamp here can come
  // only from the document.
  EXPECT_GT(merged.front().updated_at, 1.7e9);
  EXPECT_EQ(sandbox->requestCount(conversationDocumentsPath()), 1);

  // Without documents the listing stands as it came.
  sandbox->script("/api/ai/chat/conversations", "GET",
                  json::array({{{"body", {{"data", summaries(fifty)}}}}}));
  // A failing document request must not fail the listing. No merge happens, so the blank id stays
  // in the result.
  sandbox->script(conversationDocumentsPath(), "GET",
                  json::array({{{"status", 500}, {"body", {{"message", "down"}}}}}));
  EXPECT_EQ(idsOf(run(conversations.listConversations("chat,tavrel-agent"))), fifty);
}

// Sends four differently shaped records in one answer and checks how each is normalised. Four is
// below the merge threshold, so the results come from the listing alone.
TEST_F(ConversationEndpointsTest, SummariesTakeTheFirstFieldGiven) {
  struct Case {
    json record;
    std::string id, name;
    double created, updated;
    std::optional<std::string> source;
  };
  // Null falls through to the next spelling of a field, but an empty string counts as given:
  // created_at null yields createdAt's 5, while updated_at "" hides updatedAt's 9 and yields 0.
  // Times end up in seconds, so 1767225600000 milliseconds becomes 1767225600 and the ISO date ten
  // seconds later becomes 1767225610, yet a small number such as 5 stays as it is. Numeric ids
  // become text, an empty name becomes the placeholder, an empty source becomes no source, and an
  // unreadable date becomes 0.
  const std::vector<Case> cases = {
      {{{"$id", "d1"},
        {"title", "T"},
        {"$createdAt", "2026-01-01T00:00:10.000+00:00"},
        {"updatedAt", 1767225600000}},
       "d1",
       "T",
       1767225610,
       1767225600,
       std::nullopt},
      {{{"id", 7}, {"conversation_id", "x"}, {"name", ""}, {"source", "chat"}},
       "7",
       "Untitled conversation",
       0,
       0,
       "chat"},
      {{{"conversation_id", "c"},
        {"created_at", nullptr},
        {"createdAt", 5},
        {"updated_at", ""},
        {"updatedAt", 9}},
       "c",
       "Untitled conversation",
       5,
       0,
       std::nullopt},
      {{{"id", "s"}, {"source", ""}, {"created_at", "not a date"}},
       "s",
       "Untitled conversation",
       0,
       0,
       std::nullopt},
  };
  json data = json::array();
  for (const auto& c : cases) data.push_back(c.record);
  sandbox->script("/api/ai/chat/conversations", "GET", json::array({{{"body", {{"data", data}}}}}));
  const auto list = run(endpoints(*app).listConversations("chat"));
  // Stops the test on a size mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(list.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(list[i].id, c.id) << c.record.dump();
    EXPECT_EQ(list[i].name, c.name) << c.record.dump();
    EXPECT_EQ(list[i].created_at, c.created) << c.record.dump();
    EXPECT_EQ(list[i].updated_at, c.updated) << c.record.dump();
    // The record is printed with a failure because the index alone would not show which shape went
    // wrong.
    EXPECT_EQ(list[i].source, c.source) << c.record.dump();
  }
}

TEST_F(ConversationEndpointsTest, TheSourceFilterSelectsConversations) {
  MemoryCredentialStore store;
  auto other = newSignedInApp(store);
  // The order of these streams fixes the expected order below: the insights conversation is the
  // latest and so comes first wherever the filter admits it.
  for (auto [message, source] : {std::pair{"From the agent", "tavrel-agent"}, std::pair{"From chat", "chat"},
                                 std::pair{"From insights", "insights"}})
    stream({.message = message, .source = source}, other.get());
  auto conversations = endpoints(*other);
  const auto names = [](const std::vector<ConversationSummary>& list) {
    std::vector<std::string> found;
    for (const auto& summary : list) found.push_back(summary.name);
    return found;
  };
  struct Case {
    std::string filter;
    std::vector<std::string> want;  // most recently updated first
  };
  // Spaces around a name and a trailing comma are ignored, and an empty filter selects the same
  // conversations as "all".
  for (const auto& c : std::vector<Case>{
           {"chat,tavrel-agent", {"From chat", "From the agent"}},
           {" chat , tavrel-agent ,", {"From chat", "From the agent"}},
           {"insights", {"From insights"}},
           {"all", {"From insights", "From chat", "From the agent"}},
           {"", {"From insights", "From chat", "From the agent"}},
       }) {
    // The listing and the direct document query have to agree on filter and order, since the merge
    // combines results from both.
    EXPECT_EQ(names(run(conversations.listConversations(c.filter))), c.want) << c.filter;
    EXPECT_EQ(names(run(conversations.listConversationDocuments(c.filter))), c.want) << c.filter;
  }
}

// Checks a real exchange first, then scripted records with shapes the sandbox would not produce by
// itself. One stored record holds a query and its answer, and becomes up to two messages.
TEST_F(ConversationEndpointsTest, LoadsExchangesWithTheirTextEncodedParts) {
  // The imported table gives the answer a source to cite, which the sources check below depends
  // on.
  importRows("Invoices4713", {{{"status", "paid"}, {"total", "10"}}, {{"status", "open"}, {"total", "5"}}});
  const auto answer = stream({.message = "Summarise Invoices4713"});
  auto conversations = endpoints(*app);
  const auto loaded = run(conversations.loadConversationMessages(answer.completions.at(0).conversationId));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].role, "user");
  EXPECT_EQ(loaded[0].content, "Summarise Invoices4713");
  EXPECT_EQ(loaded[1].role, "assistant");
  EXPECT_EQ(loaded[1].content, answer.text());
  EXPECT_EQ(loaded[1].sources, json::array({{{"name", "Invoices4713"}, {"url", nullptr}}}));
  // Usage and rich response must survive storage unchanged: what is loaded later equals what the
  // stream delivered when it completed.
  EXPECT_EQ(loaded[1].usage, answer.completions[0].usage);
  EXPECT_EQ(loaded[1].richResponse, answer.completions[0].richResponse);

  // Five records give four messages: q1 and a1, then q2 without an answer, then a3 without a
  // question. The record with two empty texts and the entry that is not an object add nothing.
  // Usage and richResponse appear both as JSON text and as an object, to show that either form is
  // accepted.
  sandbox->script(
      "/api/ai/chat/messages", "GET",
      json::array({{{"body",
                     {{"messages",
                       {{{"query", "q1"},
                         {"answer", "a1"},
                         {"sources", {"s.csv", {{"name", "Orders"}, {"url", "https://portal/x"}}}},
                         {"usage", "{\"totalTokens\":5,\"elapsedMs\":1200}"},
                         {"richResponse", "{\"interaction\":{\"kind\":\"text\"}}"}},
                        {{"query", "q2"}},
                        {{"answer", "a3"}, {"usage", "{bad"}, {"richResponse", {{"title", "t"}}}},
                        {{"query", ""}, {"answer", ""}},
                        "not a record"}}}}}}));
  const auto scripted = run(conversations.loadConversationMessages("any"));
  ASSERT_EQ(scripted.size(), 4u);
  EXPECT_EQ(scripted[0].content, "q1");
  // A bare string becomes a record with a name and no url key; an object is kept as it came.
  EXPECT_EQ(scripted[1].sources,
            json::array({{{"name", "s.csv"}}, {{"name", "Orders"}, {"url", "https://portal/x"}}}));
  EXPECT_EQ(scripted[1].usage, (json{{"totalTokens", 5}, {"elapsedMs", 1200}}));
  // elapsedMs is lifted out of the decoded usage, as interaction is out of the decoded rich
  // response.
  EXPECT_EQ(scripted[1].elapsedMs, 1200);
  EXPECT_EQ(scripted[1].interaction, (json{{"kind", "text"}}));
  EXPECT_EQ(scripted[2].role, "user");
  EXPECT_EQ(scripted[2].content, "q2");
  EXPECT_EQ(scripted[3].content, "a3");
  // Usage text that does not parse becomes null and leaves elapsedMs unset, without losing the
  // message or failing the load.
  EXPECT_TRUE(scripted[3].usage.is_null());
  EXPECT_FALSE(scripted[3].elapsedMs);
  EXPECT_EQ(scripted[3].richResponse, (json{{"title", "t"}}));
  EXPECT_TRUE(scripted[3].interaction.is_null());
}

// Runs both operations against the sandbox's own answers, then repeats them on an id that no
// longer exists to get the 404 messages.
TEST_F(ConversationEndpointsTest, RenamesAndDeletes) {
  const auto id = stream({.message = "Quarterly numbers"}).completions.at(0).conversationId;
  auto conversations = endpoints(*app);
  run(conversations.renameConversation(id, "Q3 review"));
  EXPECT_EQ(sandbox->lastAgentBody("/api/ai/chat/conversations/" + id + "/name"), "{\"name\":\"Q3 review\"}");
  const auto list = run(conversations.listConversations("all"));
  const auto renamed =
      std::find_if(list.begin(), list.end(), [&](const ConversationSummary& s) { return s.id == id; });
  // Must be an ASSERT, because the next line dereferences the iterator.
  ASSERT_NE(renamed, list.end());
  EXPECT_EQ(renamed->name, "Q3 review");

  run(conversations.deleteConversation(id));
  EXPECT_EQ(failureOf([&] { run(conversations.loadConversationMessages(id)); }),
            "Failed to load messages (404)");
  // Deleting twice is an error and not a silent success, so a caller that retries a delete has to
  // expect a 404.
  EXPECT_EQ(failureOf([&] { run(conversations.deleteConversation(id)); }),
            "Failed to delete conversation (404)");
  EXPECT_EQ(failureOf([&] { run(conversations.renameConversation(id, "x")); }),
            "Failed to rename conversation (404)");
  // A live conversation is needed here: with the deleted id the answer would be 404 and the blank
  // name would never be judged.
  const auto live = stream({.message = "Another"}).completions.at(0).conversationId;
  EXPECT_EQ(failureOf([&] { run(conversations.renameConversation(live, "   ")); }),
            "Failed to rename conversation (400)");
  // Ids travel as one path segment.
  EXPECT_EQ(failureOf([&] { run(conversations.deleteConversation("a/b?c")); }),
            "Failed to delete conversation (404)");
  // The slash and the question mark must be percent-encoded; unencoded, the id would split into
  // two segments and a query string, and the request would go to another path.
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat/conversations/a%2Fb%3Fc"), 1);
}

// Crosses four operations with three faults, so every pair is checked for its message, its status
// and the number of requests sent.
TEST_F(ConversationEndpointsTest, FailuresNameTheOperationAndTheStatus) {
  auto conversations = endpoints(*app);
  struct Operation {
    std::string path, method, failure;
    std::function<void()> call;
  };
  const std::vector<Operation> operations = {
      {"/api/ai/chat/conversations", "GET", "Failed to load conversations",
       [&] { run(conversations.listConversations("chat")); }},
      {"/api/ai/chat/messages", "GET", "Failed to load messages",
       [&] { run(conversations.loadConversationMessages("c1")); }},
      {"/api/ai/chat/conversations/c1", "DELETE", "Failed to delete conversation",
       [&] { run(conversations.deleteConversation("c1")); }},
      {"/api/ai/chat/conversations/c1/name", "POST", "Failed to rename conversation",
       [&] { run(conversations.renameConversation("c1", "n")); }},
  };
  struct Fault {
    json response;
    std::string status;
    int sent;  // a refused token is renewed once
  };
  // The third fault announces 200 but breaks off after three bytes of the body. That is reported
  // as status 0, not 200, because no complete answer arrived.
  for (const auto& fault : std::vector<Fault>{
           {{{"status", 500}, {"body", {{"error", "boom"}}}}, "500", 1},
           {{{"status", 401}, {"body", {{"error", "Unauthorized"}}}}, "401", 2},
           {{{"status", 200}, {"body", {{"data", json::array()}}}, {"cutAfterBytes", 3}}, "0", 1},
       })
    for (const auto& operation : operations) {
      // The same path is requested again under the next fault, so the counts have to start afresh
      // for each pair.
      sandbox->reset();
      // Two copies are queued because the 401 case sends twice: the refused request and the repeat
      // after renewing the token. With one copy the repeat would get the sandbox's own answer.
      sandbox->script(operation.path, operation.method, json::array({fault.response, fault.response}));
      EXPECT_EQ(failureOf(operation.call), operation.failure + " (" + fault.status + ")") << operation.path;
      EXPECT_EQ(sandbox->requestCount(operation.path), fault.sent) << operation.path;
    }
  // Unlike the four operations above, the document query turns a failure into an empty list.
  sandbox->script(conversationDocumentsPath(), "GET",
                  json::array({{{"status", 500}, {"body", {{"message", "down"}}}}}));
  EXPECT_TRUE(run(conversations.listConversationDocuments("chat")).empty());
}

TEST_F(ConversationEndpointsTest, ATokenExpiredOnTheServersSideIsRenewed) {
  auto conversations = endpoints(*app);
  // A successful call first shows that the client's token works, so the refusal that follows can
  // be put down to the expiry.
  run(conversations.listConversations("chat"));
  sandbox->expireJwts();
  EXPECT_EQ(failureOf([&] { run(conversations.listConversations("chat")); }), "(no failure)");
  // A 404 for an unknown id shows that the request got past authentication; a token problem would
  // have read 401.
  EXPECT_EQ(failureOf([&] { run(conversations.renameConversation("c-none", "n")); }),
            "Failed to rename conversation (404)");
}

// A second account tries each route to the first account's conversation: listing, loading,
// renaming, deleting, state, evaluation and continuing the stream.
TEST_F(ConversationEndpointsTest, OnlyTheCallersConversationsAreVisible) {
  const auto id = stream({.message = "Private question"}).completions.at(0).conversationId;
  MemoryCredentialStore store;
  auto other = newSignedInApp(store);
  auto theirs = endpoints(*other);
  EXPECT_TRUE(idsOf(run(theirs.listConversations("all"))).empty());
  EXPECT_TRUE(run(theirs.listConversationDocuments("all")).empty());
  // Conversations are the Tavrel API's: the document service does not offer them at all.
  EXPECT_EQ(apiErrorOf([&] { run(other->account().listDocuments("ai_conversations", {})); }).code,
            "collection_not_found");
  // A foreign id gets the same 404 as an id that does not exist, so the answer does not reveal
  // that the conversation is there.
  EXPECT_EQ(failureOf([&] { run(theirs.loadConversationMessages(id)); }), "Failed to load messages (404)");
  EXPECT_EQ(failureOf([&] { run(theirs.renameConversation(id, "Mine now")); }),
            "Failed to rename conversation (404)");
  EXPECT_EQ(failureOf([&] { run(theirs.deleteConversation(id)); }), "Failed to delete conversation (404)");
  // The state helper reports a refusal as null, whereas the raw evaluate call below surfaces the
  // 404 itself.
  EXPECT_TRUE(run(fetchConversationState(other->api(), id)).is_null());
  const auto evaluate = apiErrorOf([&] {
    run(other->api().apiPost("/conversation/evaluate", json{{"message", "hi"}, {"conversationId", id}}));
  });
  EXPECT_EQ(evaluate.status, 404);
  // The stream delivers its refusal as an error event with a code, not as an exception.
  EXPECT_EQ(stream({.message = "Continue", .conversationId = id}, other.get()).errors.at(0).second,
            "conversation_not_found");

  // The owner still sees the original two messages, so none of the refused calls, including the
  // attempt to continue, changed the conversation.
  const auto mine = run(endpoints(*app).loadConversationMessages(id));
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].content, "Private question");
}

// Each case sends a first turn and, if it names an option, a second request that answers the
// decision. The last answer is then checked for the execution request, the approval and the open
// questions.
TEST_F(ConversationStateTest, TheDecisionServiceAsksAboutFilesAndTurnsChoicesIntoExecutions) {
  const json attachments = json::array({{{"name", "sales.csv"}, {"kind", "spreadsheet"}, {"size", 120}}});
  struct Case {
    std::string name;
    json turn;             // the first request
    std::string option;    // the answer to its decision; empty: none
    json wantDecisionIds;  // of the first answer's decision; null: no decision
    json wantExecution;    // of the last answer; null: none
    std::string wantApproval;
  };
  const auto importMessage = "Import the attached file(s) as a data source and summarise what they hold.";
  // With files and an empty message, choosing "usage:data" replaces the message with the import
  // text and sets the organisational context; "usage:conversation" keeps the user's words and
  // leaves the contexts empty. Words that already say what to do skip the decision. Denial and
  // cancellation differ: a denied action still yields an execution request, marked "denied", while
  // a cancelled one yields none. The same deletion raises a decision in agent mode but not in chat
  // mode.
  for (const auto& c : std::vector<Case>{
           {"files, imported on request",
            {{"message", ""}, {"attachments", attachments}},
            "usage:data",
            {"usage:conversation", "usage:data", "usage:knowledge", "confirm:cancel"},
            {{"message", importMessage}, {"files_required", {"sales.csv"}}, {"contexts", {"organisational"}}},
            "approved"},
           {"files, only looked at",
            {{"message", "what is in it?"}, {"attachments", attachments}},
            "usage:conversation",
            {"usage:conversation", "usage:data", "usage:knowledge", "confirm:cancel"},
            {{"message", "what is in it?"}, {"files_required", {"sales.csv"}}, {"contexts", json::array()}},
            "approved"},
           {"files, cancelled",
            {{"message", ""}, {"attachments", attachments}},
            "confirm:cancel",
            {"usage:conversation", "usage:data", "usage:knowledge", "confirm:cancel"},
            nullptr,
            "cancelled"},
           {"files whose words say what to do",
            {{"message", "please add this to AI knowledge"}, {"attachments", attachments}},
            "",
            nullptr,
            {{"message", "please add this to AI knowledge"},
             {"files_required", {"sales.csv"}},
             {"contexts", {"knowledge"}}},
            "approved"},
           {"a destructive action in agent mode, denied",
            {{"message", "delete the old report"}, {"mode", "agent"}},
            "approval:deny",
            {"approval:approve", "approval:deny", "confirm:cancel"},
            {{"message", "delete the old report"}},
            "denied"},
           {"the same in chat mode",
            {{"message", "delete the old report"}, {"mode", "chat"}},
            "",
            nullptr,
            {{"message", "delete the old report"}},
            "none"},
       }) {
    auto answer = run(app->api().apiPost("/conversation/evaluate", c.turn));
    // Stays null when there is no decision, which keeps that apart from a decision with an empty
    // option list.
    json ids = nullptr;
    if (answer["decision"].is_object()) {
      ids = json::array();
      for (const auto& option : answer["decision"]["options"]) ids.push_back(option["id"]);
      EXPECT_EQ(answer["state"]["unresolved_questions"].size(), 1u) << c.name;
    }
    EXPECT_EQ(ids, c.wantDecisionIds) << c.name;
    if (!c.option.empty()) {
      // The reply carries neither the attachments nor the original message. The service has to
      // recover both from the state sent back, so a client that drops or alters that state loses
      // the pending action.
      json reply{{"message", ""},
                 {"option", c.option},
                 {"state", answer["state"]},
                 {"mode", c.turn.value("mode", "")}};
      answer = run(app->api().apiPost("/conversation/evaluate", reply));
      EXPECT_TRUE(answer["decision"].is_null()) << c.name;
    }
    // The default makes a missing key and an explicit null compare alike.
    EXPECT_EQ(answer.value("execution_request", json()), c.wantExecution) << c.name;
    EXPECT_EQ(answer["state"]["approval_state"], c.wantApproval) << c.name;
    EXPECT_EQ(answer["state"]["unresolved_questions"], json::array()) << c.name;
  }
  // Wrong types for the attachments or the state, and a body that is not an object, are refused
  // with 400.
  for (const auto& malformed : {json{{"attachments", "x"}}, json{{"state", "text"}}, json::array()})
    EXPECT_EQ(apiErrorOf([&] { run(app->api().apiPost("/conversation/evaluate", malformed)); }).status, 400)
        << malformed.dump();
}

// Covers the service's stored state and the two client helpers around it. Both are best effort:
// reading gives null on failure and writing does not throw.
TEST_F(ConversationStateTest, TheServiceKeepsEachConversationsStateAndLastCall) {
  const auto id = stream({.message = "Start"}).completions.at(0).conversationId;
  // Passing the conversation id makes the service store the resulting state, which the fetch below
  // then reads back.
  run(app->api().apiPost(
      "/conversation/evaluate",
      json{{"message", ""}, {"conversationId", id}, {"attachments", {{{"name", "a.csv"}}}}}));
  const auto state = run(fetchConversationState(app->api(), id));
  EXPECT_TRUE(hasUnresolvedQuestions(state)) << state.dump();
  EXPECT_EQ(state["pending_action"]["files"], json::array({"a.csv"}));

  for (auto status : {"completed", "failed"}) {
    run(setExecutionStatus(app->api(), id, status));
    EXPECT_EQ(sandbox->lastAgentBody("/api/conversation/state/" + id),
              json({{"execution_status", status}}).dump());
    // Reads the raw answer, because the status sits beside the state and the fetch helper returns
    // the state alone.
    EXPECT_EQ(run(app->api().apiGet("/conversation/state/" + id))["execution_status"], status);
  }

  struct Case {
    std::string name;
    std::string id;
    json scripted;  // the answer to GET, or null for the sandbox's own
  };
  // Five ways to have no usable state, which the caller sees as the same null: an unknown id, an
  // error status, a broken body, a missing field and a field of the wrong type.
  for (const auto& c : std::vector<Case>{
           {"unknown conversation", "unknown", nullptr},
           {"service failing", id, {{"status", 503}, {"body", {{"error", "busy"}}}}},
           {"connection cut", id, {{"status", 200}, {"body", {{"state", state}}}, {"cutAfterBytes", 5}}},
           {"no state in the answer", id, {{"status", 200}, {"body", {{"conversationId", id}}}}},
           {"a state that is not a record", id, {{"status", 200}, {"body", {{"state", "open"}}}}},
       }) {
    if (!c.scripted.is_null())
      sandbox->script("/api/conversation/state/" + c.id, "GET", json::array({c.scripted}));
    EXPECT_TRUE(run(fetchConversationState(app->api(), c.id)).is_null()) << c.name;
  }
  sandbox->script("/api/conversation/state/" + id, "PUT", json::array({{{"status", 500}}}));
  EXPECT_NO_THROW(run(setExecutionStatus(app->api(), id, "completed")));

  sandbox->reset();
  run(fetchConversationState(app->api(), "a/b?c"));
  run(setExecutionStatus(app->api(), "a/b?c", "failed"));
  // One read and one write to the same encoded path make two; the count does not separate methods.
  EXPECT_EQ(sandbox->requestCount("/api/conversation/state/a%2Fb%3Fc"), 2);
}

// An unexpected field in an audit entry is dropped while the known ones are kept, and an entry
// without an action is refused.
TEST_F(ConversationStateTest, AuditEntriesKeepOnlyTheirOwnFields) {
  run(app->api().apiPost("/agent/audit",
                         json{{"action", "integration.config_save"},
                              {"resource", "Sales API"},
                              {"status", "completed"},
                              {"summary", "Integration configuration saved through secure chat setup"},
                              {"clientSecret", "s3cret"}}));
  const auto log = run(app->api().apiGet("/agent/audit?limit=25"));
  ASSERT_FALSE(log["data"].empty());
  const auto& entry = log["data"][0];
  EXPECT_EQ(entry["action"], "integration.config_save");
  EXPECT_EQ(entry["resource"], "Sales API");
  // Searches the whole answer as text, so the value would be found under any key and in any entry.
  EXPECT_EQ(log.dump().find("s3cret"), std::string::npos);
  EXPECT_EQ(apiErrorOf([&] {
              run(app->api().apiPost("/agent/audit", json{{"resource", "x"}}));
            }).status,
            400);
}

// The chat's side: the cache first, then the service's state, and what each step writes.
class ConversationKeeperTest : public AgentFixture {
 protected:
  // The order of these members matters: the cache is built on the storage, and members are
  // destroyed in reverse, so the storage outlives it.
  LocalStorage storage{":memory:"};
  ConversationCache cache{storage, clock};
  // Runs on the fixture's io, so the keeper's background status writes progress only while a test
  // is running that context.
  PageTasks writes{io.get_executor()};

  // Each keeper starts empty but shares the fixture's cache, so making a new one stands for
  // opening the page again.
  std::unique_ptr<ConversationStateKeeper> keeper() {
    return std::make_unique<ConversationStateKeeper>(writes, app->api(), cache);
  }
  // A conversation of the demo account whose service state has an open question about a file.
  std::string conversationWithOpenQuestion(json& state) {
    const auto id = stream({.message = "Start"}).completions.at(0).conversationId;
    state = run(app->api().apiPost(
        "/conversation/evaluate",
        json{{"message", ""}, {"conversationId", id}, {"attachments", {{{"name", "a.csv"}}}}}))["state"];
    return id;
  }
  // Status writes are not awaited by whoever triggers them, so a test has to run io until the
  // sandbox has counted the request.
  void waitForRequests(const std::string& path, int count) {
    EXPECT_TRUE(runUntil(io, [&] { return sandbox->requestCount(path) >= count; })) << path;
  }
};

// An object with no options is enough: the tests compare it as a whole and tell it from null,
// which means no decision.
const json kDecision = {{"question", "What should I do with a.csv?"}, {"options", json::array()}};

TEST_F(ConversationKeeperTest, ReopeningShowsTheCachedDecisionWhileTheServiceStillAsks) {
  json open;
  const auto id = conversationWithOpenQuestion(open);
  // Answering with the cancel option yields a state without open questions, as a counterpart to
  // the open one.
  json closed = run(app->api().apiPost("/conversation/evaluate",
                                       json{{"option", "confirm:cancel"}, {"state", open}}))["state"];
  struct Case {
    std::string name;
    json scripted;  // the service's answer to GET state
    json wantState;
    bool decisionShown;
  };
  // The service's state replaces the cached one when it arrives, and the decision is shown only if
  // that state still has an open question. On a 503 both cached values stay in place.
  for (const auto& c : std::vector<Case>{
           {"still open on the service", {{"body", {{"state", open}}}}, open, true},
           {"closed on the service", {{"body", {{"state", closed}}}}, closed, false},
           {"service unreachable",
            {{"status", 503}, {"body", {{"error", "down"}}}},
            json{{"cached", true}},
            true},
       }) {
    // Written anew for each case, with a state that cannot be mistaken for either of the
    // service's.
    cache.writeConversationCache(id, {{"cached", true}}, kDecision);
    sandbox->script("/api/conversation/state/" + id, "GET", json::array({c.scripted}));
    auto chat = keeper();
    bool finished = false;
    // The awaitable is held back and not yet spawned. An asio coroutine does not start until then,
    // so open() has to apply the cache in the plain call, before it returns.
    auto opening = chat->open(id);
    // The cached values apply before the service answers.
    EXPECT_EQ(chat->pendingDecision(), kDecision) << c.name;
    EXPECT_EQ(chat->conversationState(), (json{{"cached", true}})) << c.name;
    asio::co_spawn(io, std::move(opening), [&](std::exception_ptr) { finished = true; });
    ASSERT_TRUE(runUntil(io, [&] { return finished; })) << c.name;
    EXPECT_EQ(chat->conversationState(), c.wantState) << c.name;
    EXPECT_EQ(chat->pendingDecision().is_object(), c.decisionShown) << c.name;
    // The cached decision is left alone even when the service reports the question closed; just
    // the keeper's view of it changes.
    EXPECT_EQ(cache.readConversationCache(id).decision, kDecision) << "the cache keeps it: " << c.name;
    // Dismissing the card hides the decision; the cache still keeps it.
    chat->dismissDecision();
    EXPECT_TRUE(chat->pendingDecision().is_null()) << c.name;
    EXPECT_EQ(cache.readConversationCache(id).decision, kDecision) << c.name;
  }
}

TEST_F(ConversationKeeperTest, ALateServiceStateIsDropped) {
  json open;
  const auto id = conversationWithOpenQuestion(open);
  cache.writeConversationCache(std::nullopt, {{"draft", true}}, nullptr);
  auto chat = keeper();
  int finished = 0;
  asio::co_spawn(io, chat->open(id), [&](std::exception_ptr) { ++finished; });
  // Both open() calls are made before io runs, so the draft is already the current chat when the
  // answer for id arrives. Applying that answer would put one conversation's state into another.
  asio::co_spawn(io, chat->open(std::nullopt), [&](std::exception_ptr) { ++finished; });
  ASSERT_TRUE(runUntil(io, [&] { return finished == 2; }));
  EXPECT_EQ(chat->conversationState(), (json{{"draft", true}}));
  EXPECT_EQ(chat->conversationId(), std::nullopt);

  // A keeper that went away before the answer came is left alone.
  asio::co_spawn(io, chat->open(id), [&](std::exception_ptr) { ++finished; });
  // io does not run between the spawn and this line, so the coroutine has to finish without
  // touching the destroyed keeper. The count reaching 3 shows that it ends and does not hang.
  chat.reset();
  ASSERT_TRUE(runUntil(io, [&] { return finished == 3; }));
}

TEST_F(ConversationKeeperTest, ACompletionMovesTheLatestStateToTheNewId) {
  // Reads and status writes share this path, so the counts below include both.
  const auto stateOf = [&](const std::string& id) { return "/api/conversation/state/" + id; };
  auto chat = keeper();
  run(chat->open(std::nullopt));
  chat->applyGateResult({{"turn", 1}}, kDecision);
  EXPECT_EQ(cache.readConversationCache(std::nullopt).decision, kDecision);
  // A later gate result replaces the earlier one, and a null decision clears the card.
  chat->applyGateResult({{"turn", 2}}, nullptr);
  EXPECT_TRUE(chat->pendingDecision().is_null());

  const auto id = stream({.message = "Start"}).completions.at(0).conversationId;
  // Returns true when the completion names an id the chat did not have yet, and false further down
  // when the same id completes again.
  EXPECT_TRUE(chat->applyCompletion(id));
  EXPECT_EQ(chat->conversationId(), id);
  const auto moved = cache.readConversationCache(id);
  // The state from turn 2 moved, not turn 1's, and the draft entry is removed so that the next new
  // chat does not inherit it.
  EXPECT_EQ(moved.state, (json{{"turn", 2}}));
  EXPECT_TRUE(moved.decision.is_null());
  EXPECT_TRUE(storage.keysWithPrefix("tavrel:conversation:draft").empty());
  waitForRequests(stateOf(id), 1);
  EXPECT_EQ(sandbox->lastAgentBody(stateOf(id)), "{\"execution_status\":\"completed\"}");

  // Arriving at the address the completion named reads nothing again.
  run(chat->open(id));
  // Still 1, the earlier status write: a second open() of the current id would otherwise have
  // added a read.
  EXPECT_EQ(sandbox->requestCount(stateOf(id)), 1);
  EXPECT_FALSE(chat->applyCompletion(id));
  waitForRequests(stateOf(id), 2);
  chat->applyAgentError("");
  waitForRequests(stateOf(id), 3);
  EXPECT_EQ(sandbox->lastAgentBody(stateOf(id)), "{\"execution_status\":\"failed\"}");

  chat->startNewChat();
  // Starting a new chat clears the cache under the whole conversation prefix, including the entry
  // just moved to id.
  EXPECT_TRUE(storage.keysWithPrefix("tavrel:conversation:").empty());
  EXPECT_TRUE(chat->conversationState().is_null());
  EXPECT_TRUE(chat->latestState().is_null());
}

TEST_F(ConversationKeeperTest, ACompletionWithoutAnyGateResultWritesNothingButDropsTheDraft) {
  // The draft holds a decision but no state, and the keeper never opens it, so there is no latest
  // state to move to the new id.
  cache.writeConversationCache(std::nullopt, nullptr, kDecision);
  auto chat = keeper();
  const auto id = stream({.message = "Start"}).completions.at(0).conversationId;
  EXPECT_TRUE(chat->applyCompletion(id));
  EXPECT_TRUE(storage.keysWithPrefix("tavrel:conversation:").empty());
  // The completed status is still reported to the service, even though nothing was cached.
  waitForRequests("/api/conversation/state/" + id, 1);
}

}  // namespace
}  // namespace tavrel::test
