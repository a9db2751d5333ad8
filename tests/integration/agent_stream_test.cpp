/*
 * Checks the agent chat stream from request to callbacks. A test prepares the sandbox, sends a
 * request through the fixture, then compares the StreamRecord or the body the service received.
 * The sandbox is steered in two ways: scriptAgent changes how its agent answers, while script
 * replaces the HTTP response of a path. Both are queued before the request they are meant for.
 * Several tests first take an undisturbed answer to the same question as their baseline, so they
 * depend on the sandbox's agent repeating itself.
 */
#include <gtest/gtest.h>

#include "tests/integration/agent_fixture.hpp"

namespace tavrel::test {
namespace {

using AgentStreamTest = AgentFixture;

// The expected numbers below derive from these rows: the amounts add up to 120.5 + 80 - 30 + 1000
// = 1170.5, and the two North rows to 90.5. The emoji takes two UTF-16 units but four UTF-8 bytes,
// and "é" one unit but two bytes, so a snapshot tail cut by the wrong count would spoil the text.
// The negative amount is what the "Negative amount values" finding reports.
const std::vector<json> kOrders = {
    {{"region", "North 🌍"}, {"amount", "120.5"}, {"customer", "Ada"}},
    {{"region", "South"}, {"amount", "80"}, {"customer", "Bo"}},
    {{"region", "North 🌍"}, {"amount", "-30"}, {"customer", "Cy"}},
    {{"region", "Café"}, {"amount", "1000"}, {"customer", "Di"}},
};

AgentRequest ask(std::string message) {
  return AgentRequest{.message = std::move(message)};
}

// Pieces, snapshots of the whole answer so far and the two in turns give the same text: each
// snapshot only adds its new tail, counted as the service counts (in UTF-16 units).
TEST_F(AgentStreamTest, AnswerTextArrivesTheSameWhicheverWayItIsSent) {
  importRows("Orders4711", kOrders);
  const auto whole = stream(ask("Summarise Orders4711 [json]"));
  // With [json] the whole answer comes as one token. The check must stop the test on failure,
  // because front() on an empty vector is undefined.
  ASSERT_EQ(whole.tokens.size(), 1u);
  const auto answer = whole.tokens.front();
  EXPECT_NE(answer.find("- Total amount: 1,170.5\n"), std::string::npos) << answer;
  EXPECT_NE(answer.find("- Most common region: North 🌍 (2 rows)"), std::string::npos) << answer;

  // The plain answer sets the number of pieces. Matching it in the loop shows that a snapshot
  // yields one token for its new tail, with no empty or repeated tokens; the empty style shows
  // that the plain answer itself is repeatable.
  const auto pieceCount = stream(ask("Summarise Orders4711")).tokens.size();
  for (auto style : {"", " [snapshots]", " [mixed]"}) {
    const auto record = stream(ask(std::string("Summarise Orders4711") + style));
    EXPECT_EQ(record.text(), answer) << style;
    EXPECT_EQ(record.tokens.size(), pieceCount) << style;
    EXPECT_TRUE(record.errors.empty()) << style;
    ASSERT_EQ(record.completions.size(), 1u) << style;
    EXPECT_EQ(record.completions[0].conversationId.size(), 20u) << style;
  }
  // Guards the comparison above: if the answer came in one piece, joining pieces and cutting
  // snapshots would not be exercised.
  EXPECT_GT(pieceCount, 10u);
}

TEST_F(AgentStreamTest, ReportsPlanToolsFindingsAndACompletionWithTheRichResponse) {
  importRows("Orders4712", kOrders);
  const auto record = stream(AgentRequest{.message = "Look into Orders4712", .mode = "agent"});
  // The start of the event list, in exact order. The plan and progress updates appear twice, first
  // under their raw name through onEvent and then through their typed callback, so
  // "event:plan.created" comes just before "plan:3". Thinking and the tool's start and completion
  // show up only as their typed callback.
  const std::vector<std::string> want = {
      "event:session.started",
      "thinking",
      "event:plan.created",
      "plan:3",
      "tool_start:query_workspace_data",
      "event:tool.progress",
      "progress:query_workspace_data|running",
      "event:tool.progress",
      "progress:query_workspace_data|completed",
      "tool_complete:query_workspace_data",
  };
  // Has to hold before the next line, which would otherwise step past the end of the events.
  ASSERT_GE(record.events.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(record.events.begin(), record.events.begin() + want.size()), want);
  // These come after the fixed prefix or among later events, so only their presence is checked,
  // not their position.
  for (auto finding : {"finding:North 🌍 leads region|medium", "finding:Negative amount values|high",
                       "event:session.completed"})
    EXPECT_NE(std::find(record.events.begin(), record.events.end(), finding), record.events.end()) << finding;

  ASSERT_EQ(record.completions.size(), 1u);
  const auto& done = record.completions[0];
  EXPECT_EQ(done.sources, json::array({{{"name", "Orders4712"}}}));
  // A missing count reads as 0 and fails the check.
  EXPECT_GT(done.usage.value("totalTokens", 0), 0);
  EXPECT_TRUE(done.elapsedMs.has_value());
  const auto& rich = done.richResponse;
  EXPECT_EQ(rich.value("title", ""), "Orders4712 overview");
  std::vector<std::string> types;
  for (const auto& component : rich["components"]) types.push_back(component.value("type", ""));
  EXPECT_EQ(types, (std::vector<std::string>{"metric", "metric", "chart", "table", "text"}));
  // The metric is text with a thousands separator, whereas chart values stay numbers. The first
  // chart entry is North with 120.5 - 30 = 90.5, although Café has 1000, so the entries are not
  // sorted by amount.
  EXPECT_EQ(rich["components"][1]["value"], "1,170.5");
  EXPECT_EQ(rich["components"][2]["data"][0], (json{{"label", "North 🌍"}, {"value", 90.5}}));
}

TEST_F(AgentStreamTest, AskingToConnectAnIntegrationRequestsItsDetails) {
  const auto record = stream(ask("Please connect my billing integration"));
  EXPECT_NE(std::find(record.events.begin(), record.events.end(), "event:interaction.required"),
            record.events.end());
  // Needing details is not a failure: the answer still completes, and the completion says what
  // kind of interaction is wanted.
  ASSERT_EQ(record.completions.size(), 1u);
  EXPECT_EQ(record.completions[0].interaction.value("kind", ""), "integration_setup");
}

TEST_F(AgentStreamTest, RefusedRequestsReportTheServiceErrorWithoutRetrying) {
  struct Case {
    std::string name;
    json response;  // a scripted answer, or null for an agent fault
    json fault;
    std::string message;
    std::string code;
  };
  // The message is taken from the body's "error" field. A body with only "message", or one that is
  // not JSON, falls back to the status, as in "Request failed (500)". An overlong error is
  // shortened: 20000 characters become the first 300 and an ellipsis.
  for (const auto& c : std::vector<Case>{
           {"only message",
            {{"status", 500}, {"body", {{"message", "m"}}}},
            nullptr,
            "Request failed (500)",
            ""},
           {"error and code",
            {{"status", 409}, {"body", {{"error", "e"}, {"code", "conflict"}}}},
            nullptr,
            "e",
            "conflict"},
           {"not JSON",
            {{"status", 503}, {"bodyText", "<html>busy</html>"}},
            nullptr,
            "Request failed (503)",
            ""},
           {"a whole page as the error",
            {{"status", 400}, {"body", {{"error", std::string(20000, 'x')}}}},
            nullptr,
            std::string(300, 'x') + "…",
            ""},
           {"credits exhausted",
            nullptr,
            {{"creditsExhausted", true}},
            "Your AI credits are exhausted. Upgrade your plan to continue.",
            "AI_CREDITS_EXHAUSTED"},
       }) {
    // Starts the request count again, so that the check for exactly 1 below concerns this case
    // alone.
    sandbox->reset();
    // Each case fills one of the two fields; a null response means the refusal comes from the
    // agent fault.
    if (c.response.is_null())
      sandbox->scriptAgent(json::array({c.fault}));
    else
      sandbox->script("/api/ai/chat", "POST", json::array({c.response}));
    const auto record = stream(ask("How are sales?"));
    EXPECT_EQ(record.errors, (std::vector<std::pair<std::string, std::string>>{{c.message, c.code}}))
        << c.name;
    EXPECT_TRUE(record.completions.empty()) << c.name;
    EXPECT_TRUE(record.tokens.empty()) << c.name;
    // One request even for 500 and 503: server errors are not retried either.
    EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 1) << c.name;
  }
  // Nothing is scripted for this one; the service itself turns down a conversation id it does not
  // know.
  const auto record = stream(AgentRequest{.message = "Hello", .conversationId = "not-mine"});
  EXPECT_EQ(record.errors, (std::vector<std::pair<std::string, std::string>>{
                               {"Conversation not found", "conversation_not_found"}}));
}

TEST_F(AgentStreamTest, ATokenTheApiRefusesIsRenewedOnceBeforeAnyEvent) {
  // Besides the text to compare with, this request leaves the client holding the token that is
  // expired below.
  const auto clean = stream(ask("How are sales?"));
  const json refused{{"status", 401}, {"body", {{"error", "Unauthorized"}}}};
  // Expired on the server's side while the client still reuses it.
  sandbox->reset();
  sandbox->expireJwts();
  auto record = stream(ask("How are sales?"));
  EXPECT_TRUE(record.errors.empty());
  EXPECT_EQ(record.text(), clean.text());
  // The refused request and the one with the renewed token. The equal text above shows that the
  // refused attempt left nothing in the record.
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 2);

  // Renewed once only: a second refusal is the answer.
  sandbox->reset();
  // Two refusals are queued, one for each permitted attempt. A count of 2 then proves that no
  // third request was sent.
  sandbox->script("/api/ai/chat", "POST", json::array({refused, refused}));
  record = stream(ask("How are sales?"));
  EXPECT_EQ(record.errors, (std::vector<std::pair<std::string, std::string>>{{"Unauthorized", ""}}));
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 2);
}

TEST_F(AgentStreamTest, ATokenThatCouldNotBeCreatedIsReportedInsteadOfThe401) {
  // Without this the client could reuse a cached token and never reach the scripted failure of the
  // token endpoint.
  app->api().clearAuthCache();
  sandbox->script("/v1/account/jwts", "POST",
                  json::array({{{"status", 502}, {"bodyText", "<html><body>Bad gateway</body></html>"}}}));
  const auto record = stream(ask("How are sales?"));
  // The HTML page is not passed on as the message; the caller gets a readable sentence with the
  // status, and an empty code.
  EXPECT_EQ(record.errors, (std::vector<std::pair<std::string, std::string>>{
                               {"The account service answered with an error page (502)", ""}}));
  EXPECT_TRUE(record.completions.empty());
}

TEST_F(AgentStreamTest, AnErrorEventEndsTheAnswerWithoutACompletion) {
  const auto clean = stream(ask("How are sales?"));
  struct Case {
    json errorEvent;
    std::pair<std::string, std::string> want;
  };
  // The second case sends an error event without any fields, which must still end the answer with
  // a default message and an empty code.
  for (const auto& c : std::vector<Case>{
           {{{"error", "The data tool failed"}, {"code", "TOOL_FAILED"}},
            {"The data tool failed", "TOOL_FAILED"}},
           {json::object(), {"The agent returned an error", ""}},
       }) {
    sandbox->scriptAgent(json::array({{{"errorEvent", c.errorEvent}}}));
    const auto record = stream(ask("How are sales?"));
    EXPECT_EQ(record.errors, (std::vector<std::pair<std::string, std::string>>{c.want}));
    EXPECT_TRUE(record.completions.empty()) << "the done event after the error must be ignored";
    // Text after the error still reaches the caller, who ignores it once finished.
    EXPECT_EQ(record.text(), clean.text());
  }
}

TEST_F(AgentStreamTest, UnreadableLinesBetweenEventsAreSkipped) {
  const auto clean = stream(ask("How are sales?"));
  sandbox->scriptAgent(json::array({{{"malformedLines", true}}}));
  const auto record = stream(ask("How are sales?"));
  // Whole lists are compared, so a skipped line may not lose, repeat or reorder the events and
  // tokens around it.
  EXPECT_EQ(record.events, clean.events);
  EXPECT_EQ(record.tokens, clean.tokens);
  EXPECT_EQ(record.completions.size(), 1u);
  EXPECT_TRUE(record.errors.empty());
}

TEST_F(AgentStreamTest, ScriptedAnswersAreSaidAsWrittenAndStampedPiecesCarryTheirWriteTime) {
  // The two entries are used up one per request: the first answer is the scripted text, the second
  // the three stamped pieces.
  sandbox->scriptAgent(
      json::array({{{"answer", "<b>scripted</b> [x](javascript:alert(1))"}}, {{"stampedPieces", 3}}}));
  // Markup reaches the caller unchanged; this layer neither strips nor escapes it.
  EXPECT_EQ(stream(ask("How are sales?")).text(), "<b>scripted</b> [x](javascript:alert(1))");

  // Milliseconds since the epoch, the unit the pieces are written in. The comparison holds only if
  // the sandbox and the test agree on the time.
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const auto stamped = stream(ask("How are sales?"));
  ASSERT_EQ(stamped.tokens.size(), 3u);
  for (const auto& piece : stamped.tokens) {
    // Each token has to be one complete stamp: two stamps merged into one token would give a far
    // larger number and break the upper bound of one minute.
    const auto written = std::stoll(piece);
    EXPECT_GE(written, before) << piece;
    EXPECT_LT(written, before + 60000) << piece;
  }
}

// Chat mode sends seven events before the first piece of text.
TEST_F(AgentStreamTest, AnAnswerCutOffFailsWithoutACompletion) {
  // Nine events less the seven that precede the text leave two pieces, hence the two tokens
  // expected.
  sandbox->scriptAgent(json::array({{{"cutAfterEvents", 9}}}));
  const auto streamed = stream(ask("How are sales?"));
  EXPECT_EQ(streamed.tokens.size(), 2u);
  // The same break in an answer sent as one JSON body. Twelve bytes end inside the object, so it
  // cannot be parsed, and in contrast to the stream no partial text is delivered despite the
  // status 200.
  sandbox->script(
      "/api/ai/chat", "POST",
      json::array({{{"status", 200}, {"body", {{"answer", "All is well"}}}, {"cutAfterBytes", 12}}}));
  const auto whole = stream(ask("How are sales?"));
  EXPECT_TRUE(whole.tokens.empty());
  for (const auto* record : {&streamed, &whole}) {
    ASSERT_EQ(record->errors.size(), 1u);
    // Only the code is fixed. The message may vary with how the connection broke, but must not be
    // empty.
    EXPECT_EQ(record->errors[0].second, "STREAM");
    EXPECT_FALSE(record->errors[0].first.empty());
    EXPECT_TRUE(record->completions.empty());
  }
}

TEST_F(AgentStreamTest, CancellingEndsInAbortedAndKeepsWhatArrived) {
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::function<bool(const StreamRecord&)> cancelWhen;
    std::size_t tokens;
  };
  // Three moments with different work in flight: nothing sent yet, a request waiting for its
  // response, and a stream partly read. The last field is the number of tokens that must survive
  // the cancellation.
  for (const auto& c : std::vector<Case>{
           {"at once, before the request", [] {}, [](const StreamRecord&) { return true; }, 0},
           {"while the service holds the response",
            [] {
              // The long delay keeps the response back, so a request count of 1 means the request
              // has arrived and its answer is still pending.
              sandbox->script("/api/ai/chat", "POST", json::array({{{"status", 200}, {"delayMs", 5000}}}));
            },
            [](const StreamRecord&) { return sandbox->requestCount("/api/ai/chat") == 1; }, 0},
           {"while a slow stream is read",
            [] {
              // The delay leaves time to cancel after the second token before another arrives;
              // without it the exact count of 2 would depend on timing.
              sandbox->scriptAgent(json::array({{{"delayMs", 400}}}));
            },
            [](const StreamRecord& r) { return r.tokens.size() == 2; }, 2},
       }) {
    // The second case waits for a request count of 1, so requests from earlier cases must not be
    // counted.
    sandbox->reset();
    c.prepare();
    const auto record = streamCancelled(ask("How are sales?"), c.cancelWhen);
    // Cancellation is reported through onError like any other failure, and exactly once.
    EXPECT_EQ(record.errors,
              (std::vector<std::pair<std::string, std::string>>{{"Request cancelled", "ABORTED"}}))
        << c.name;
    EXPECT_TRUE(record.completions.empty()) << c.name;
    EXPECT_EQ(record.tokens.size(), c.tokens) << c.name;
  }
}

TEST_F(AgentStreamTest, TheBodyCarriesItsFieldsInOrderWithTheirDefaults) {
  const auto userId = userIdOf(*app);
  const auto organisation = demoOrganisation();
  const auto first = stream(ask("Hello there"));
  // Compares serialised text, so field order counts as well as content. ordered_json keeps the
  // order written here, whereas plain json would sort the keys and start with "context". Without a
  // conversation the id is sent as null, and without attachments "files" is left out altogether.
  EXPECT_EQ(sandbox->lastAgentBody("/api/ai/chat"), ordered_json({{"user_id", userId},
                                                                  {"message", "Hello there"},
                                                                  {"context", ""},
                                                                  {"temporary", false},
                                                                  {"conversationId", nullptr},
                                                                  {"workspaceId", ""},
                                                                  {"source", "chat"},
                                                                  {"organisationId", organisation},
                                                                  {"mode", "chat"}})
                                                        .dump());

  ASSERT_EQ(first.completions.size(), 1u);
  const auto conversationId = first.completions[0].conversationId;
  // Continues the conversation just created, because an unknown id would be refused. Every
  // optional field checked below differs from its default.
  stream(AgentRequest{.message = "Look at these",
                      .context = "Attached: a.csv",
                      .temporary = true,
                      .conversationId = conversationId,
                      .files = {{"a.csv", "", std::make_shared<const std::string>("x,y\n1,2\n")},
                                {"b.pdf", "application/pdf", std::make_shared<const std::string>("%PDF")}},
                      .source = "tavrel-agent",
                      .workspaceId = "all",
                      .mode = "agent"});
  // "files" goes between "organisationId" and "mode". The empty type of a.csv becomes
  // application/octet-stream. Contents are sent as padded base64: the 8 bytes of a.csv make 12
  // characters, the 4 bytes of b.pdf make 8.
  EXPECT_EQ(sandbox->lastAgentBody("/api/ai/chat"),
            ordered_json(
                {{"user_id", userId},
                 {"message", "Look at these"},
                 {"context", "Attached: a.csv"},
                 {"temporary", true},
                 {"conversationId", conversationId},
                 {"workspaceId", "all"},
                 {"source", "tavrel-agent"},
                 {"organisationId", organisation},
                 {"files",
                  {{{"name", "a.csv"}, {"mimeType", "application/octet-stream"}, {"base64", "eCx5CjEsMgo="}},
                   {{"name", "b.pdf"}, {"mimeType", "application/pdf"}, {"base64", "JVBERg=="}}}},
                 {"mode", "agent"}})
                .dump());
}

TEST_F(AgentStreamTest, TheOrganisationIsTheGivenOneElseThatOfTheNamedUser) {
  const auto userId = userIdOf(*app);
  const auto organisation = demoOrganisation();
  MemoryCredentialStore otherCredentials;
  // The second App lives only until the end of this statement; just the user's id is needed
  // afterwards. The credential store is declared before it and so outlives it.
  const auto otherId = userIdOf(*newSignedInApp(otherCredentials));
  // Joins the other user to the demo workspace, so that a lookup by that user's id finds the same
  // organisation.
  run(app->account().createDocument(
      "user_organisations", "unique()",
      {{"user_id", otherId}, {"organisation_id", organisation}, {"role", "member"}}));
  struct Case {
    std::string name;
    std::optional<std::string> userId;
    std::optional<std::string> organisationId;
    std::optional<std::string> want;  // nothing: left out
  };
  for (const auto& c : std::vector<Case>{
           {"given", std::nullopt, "org-given", "org-given"},
           {"the signed-in user named", userId, std::nullopt, organisation},
           {"another member of the workspace named", otherId, std::nullopt, organisation},
           {"a user of no workspace named", "nobody-at-all", std::nullopt, std::nullopt},
       }) {
    const auto record =
        stream(AgentRequest{.message = "Hi", .userId = c.userId, .organisationId = c.organisationId});
    // The body is read even when the service refuses the request, since what the client sent is
    // the point of the test.
    const auto body = json::parse(sandbox->lastAgentBody("/api/ai/chat"));
    // A named user replaces the signed-in one in the body; without a name the signed-in user is
    // sent.
    EXPECT_EQ(body["user_id"], c.userId.value_or(userId)) << c.name;
    if (c.want)
      EXPECT_EQ(body.value("organisationId", json()), *c.want) << c.name;
    else
      EXPECT_FALSE(body.contains("organisationId")) << c.name;
    // The service lets a caller speak only for themselves, in their own workspaces.
    const bool allowed = c.want == organisation && c.userId.value_or(userId) == userId;
    // Only the second case meets both conditions. "org-given" is not the caller's workspace, the
    // other member is not the caller, and the user of no workspace fails on both counts.
    EXPECT_EQ(record.errors.empty(), allowed) << c.name;
  }
}

}  // namespace
}  // namespace tavrel::test
