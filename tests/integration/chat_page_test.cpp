/*
 * Checks the chat page end to end against the sandbox services: sending, streaming and stopping
 * answers, the decision gate, file imports, reopened conversations and the human check. The
 * ChatPageTest cases call the page directly and read its slices from the harness; the window cases
 * put a whole Window in between and speak its JSON messages, as a view would. A typical case
 * scripts the sandbox's next answer, sends an intent, runs the io loop until a slice shows the
 * result, then compares the slices with the request body the sandbox recorded. The script has to
 * be in place before the intent that uses it.
 */
#include "core/pages/chat/chat_page.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/app/window.hpp"
#include "core/chat/conversation_cache.hpp"
#include "core/services/data_source_listing.hpp"
#include "core/services/integrations_config.hpp"
#include "core/services/setting_documents.hpp"
#include "tests/integration/chat_fixture.hpp"

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The fixed end of the message the page sends once the integration form is saved. The
// integration's name comes before it, so the test joins the two parts.
constexpr std::string_view kSavedTail =
    ". Do not repeat any credentials. Tell me the safest next step to verify the connection and make its "
    "data available.";

// Helpers for the cases that hold the ChatPage directly. Those that send work out the wanted count
// from the messages already shown, so they can be called at any point of a conversation, provided
// the page is idle when they start.
class ChatPageTest : public ChatFixture {
 protected:
  // A page on "/" in `mode`, with nothing else going on.
  void openNew(const std::string& mode) {
    // Each call makes a new page and view, so a loop over cases starts with an empty screen every
    // time. The App with its cache and the sandbox with its request counts carry over unless the
    // case resets them.
    open("/");
    intent("mode", {{"mode", mode}});
  }
  // The Markdown of message `index`, as Copy puts it on the clipboard.
  std::string contentOf(std::size_t index) {
    // Counting the requests first makes the wait end on a new one. An earlier Copy leaves its
    // clipboard request in the list, and back() would otherwise return that older text.
    const auto asked = view->requests.size();
    intent("copy", {{"index", index}});
    EXPECT_TRUE(waitFor([&] { return view->requests.size() > asked; }));
    const auto& [kind, args] = view->requests.back();
    EXPECT_EQ(kind, "clipboard");
    return args.value("text", "");
  }
  // Sends a first question and moves to the conversation's own address; returns its id.
  std::string startConversation(const std::string& question = "How are sales?") {
    // An exchange adds two messages, the question and the answer: an empty page waits for 2, one
    // that holds 2 waits for 4.
    send(question, messages().size() + 2);
    follow();
    return routeIdOf(view->moves.back().first);
  }
  // Drops the three characters of the prefix, so "/c/abc" gives "abc". The prefix itself is not
  // checked, and a shorter path such as "/" makes substr throw, so callers pass a conversation's
  // address.
  static std::string routeIdOf(const std::string& path) {
    return path.substr(std::string_view("/c/").size());
  }
  // The decision the gate gives for an attached spreadsheet and words that leave the choice open.
  void askAboutAFile() {
    // The gate's question arrives as an assistant message, so the count grows by two although the
    // agent is not called. A failed ASSERT in here leaves only this helper; the calling test runs
    // on.
    attach({csvFile()});
    send("what is in this file?", messages().size() + 2);
    ASSERT_TRUE(state()["cards"]["decision"].is_object());
  }
};

TEST_F(ChatPageTest, APlainSendStreamsIntoANewConversationAndMovesToItsAddress) {
  openNew("agent");
  EXPECT_FALSE(state()["empty"].is_null());
  // The delay stretches the answer, so that the test gets to see the live bubble before the
  // complete message takes its place.
  sandbox->scriptAgent(json::array({{{"delayMs", 20}}}));
  intent("input", {{"text", "How are sales?"}});
  EXPECT_EQ(state()["composer"]["canSend"], true);
  intent("send");

  // The answer shows as it grows, beside the working row.
  ASSERT_TRUE(waitFor([&] { return !live()["bubble"].empty(); }));
  // While the answer grows, the conversation holds the question and the bubble holds the partial
  // answer. The composer is already cleared but still busy.
  EXPECT_EQ(said().front(), "user: How are sales?");
  EXPECT_EQ(state()["composer"]["input"], "");
  EXPECT_EQ(state()["composer"]["busy"], true);
  EXPECT_TRUE(state()["empty"].is_null());
  ASSERT_TRUE(waitForMessages(2));
  // The finished text has moved from the bubble into the message list; a bubble still filled would
  // show the answer twice.
  EXPECT_TRUE(live()["bubble"].empty());
  EXPECT_THAT(said()[1], StartsWith("assistant: <p>"));
  EXPECT_FALSE(messages()[1]["error"].get<bool>());
  EXPECT_THAT(messages()[1]["footer"].get<std::string>(), HasSubstr(" tokens · "));
  EXPECT_THAT(state()["header"]["tokensText"].get<std::string>(), testing::MatchesRegex("[0-9,]+ tokens"));
  EXPECT_EQ(state()["cards"]["regenerate"], true);

  const auto body = agentBody();
  EXPECT_EQ(body["message"], "How are sales?");
  EXPECT_EQ(body["source"], "tavrel-agent");
  EXPECT_EQ(body["workspaceId"], "all");
  EXPECT_EQ(body["mode"], "agent");
  EXPECT_EQ(body["temporary"], false);
  // A new conversation has no id to send. The service supplies one with its answer, the page moves
  // to it, and the second question at the end of this test sends it back.
  EXPECT_TRUE(body["conversationId"].is_null());
  EXPECT_FALSE(body.contains("files"));

  // The new id replaces "/" in the history; the messages on screen are that conversation's.
  ASSERT_EQ(view->moves.size(), 1u);
  EXPECT_THAT(view->moves[0].first, StartsWith("/c/"));
  EXPECT_TRUE(view->moves[0].second);
  const auto id = routeIdOf(view->moves[0].first);
  follow();
  // The page already holds these messages, so following its own move must not load them from the
  // service.
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat/messages"), 0);
  EXPECT_EQ(messages().size(), 2u);
  // The completion report is a request of its own and can reach the sandbox after the page is
  // idle, hence the wait. It is compared as text, so key order and spacing count.
  EXPECT_TRUE(waitFor([&] {
    return sandbox->lastAgentBody("/api/conversation/state/" + id) == R"({"execution_status":"completed"})";
  }));

  // The next question continues it, without another move.
  send("And last month?", 4);
  EXPECT_EQ(agentBody()["conversationId"], id);
  EXPECT_EQ(view->moves.size(), 1u);
}

TEST_F(ChatPageTest, TheWorkingRowCountsTheSecondsOfASend) {
  openNew("chat");
  // The delay keeps the send running while the test moves the App's clock by hand: the first 1000
  // ms take the text from 0s to 1s, the next 1000 ms to 2s.
  sandbox->scriptAgent(json::array({{{"delayMs", 1000}}}));
  submit("How are sales?");
  ASSERT_TRUE(waitFor([&] { return live()["working"].is_object(); }));
  EXPECT_EQ(live()["working"]["heading"], "Tavrel");
  EXPECT_EQ(live()["working"]["elapsed"], " · 0s");
  clock.advance(1000ms);
  EXPECT_TRUE(waitFor([&] { return live()["working"]["elapsed"] == " · 1s"; }));
  clock.advance(1000ms);
  EXPECT_TRUE(waitFor([&] { return live()["working"]["elapsed"] == " · 2s"; }));
  intent("stop");
  ASSERT_TRUE(waitForMessages(2));
  // Gives the cancelled ticker its turn on io to end. A sleeper still counted after this would be
  // a timer that outlived its send.
  runReady(io);
  EXPECT_EQ(clock.sleepers(), 0u) << "the ticker stops with the send";
}

// Stops an answer at two moments of the same conversation. Before the first token the answer
// becomes an error message reading "Stopped."; once some text has arrived, that text is kept as an
// ordinary message.
TEST_F(ChatPageTest, StopKeepsWhatArrivedOrSaysStopped) {
  openNew("chat");
  const auto id = startConversation();
  struct Case {
    const char* name;
    int delayMs;
    bool afterTokens;
  };
  for (auto [name, delayMs, afterTokens] :
       {Case{"before the first token", 1000, false}, Case{"after some tokens", 60, true}}) {
    SCOPED_TRACE(name);
    // The conversation goes on from case to case, so counts are relative: 2 messages before the
    // first case, 4 before the second.
    const auto before = messages().size();
    sandbox->scriptAgent(json::array({{{"delayMs", delayMs}}}));
    submit("How are sales?");
    // For the early case a busy page is enough. The late case has to wait for text in the bubble,
    // or the stop would land before the first token and repeat the first case.
    ASSERT_TRUE(waitFor([&] { return afterTokens ? !live()["bubble"].empty() : !idle(); }));
    intent("stop");
    ASSERT_TRUE(waitForMessages(before + 2));
    const auto answer = messages().back();
    if (afterTokens) {
      EXPECT_FALSE(answer["error"].get<bool>());
      EXPECT_NE(contentOf(before + 1), "Stopped.");
      EXPECT_FALSE(contentOf(before + 1).empty());
    } else {
      EXPECT_TRUE(answer["error"].get<bool>());
      EXPECT_EQ(contentOf(before + 1), "Stopped.");
    }
    // A stopped answer is reported as failed, also where its partial text stays without the error
    // mark.
    EXPECT_TRUE(waitFor([&] {
      return sandbox->lastAgentBody("/api/conversation/state/" + id) == R"({"execution_status":"failed"})";
    }));
  }
}

TEST_F(ChatPageTest, AgentErrorsShowTheirMessageAndTheHintOfTheirCode) {
  openNew("chat");
  startConversation();
  // The hints link to the plan page of the portal, so the expected text is built from the portal
  // address the sandbox runs with.
  const auto account = sandbox->env("TAVREL_PORTAL_URL") + "/account";
  struct Case {
    const char* name;
    json script;
    bool partial;  // the error event comes halfway through the answer
    std::string want;
  };
  for (const auto& [name, script, partial, want] : std::vector<Case>{
           {"credits exhausted",
            {{"creditsExhausted", true}},
            false,
            "**Error:** Your AI credits are exhausted. Upgrade your plan to continue.\n\nYour AI credits are "
            "exhausted. [Upgrade your plan](" +
                account + ") to continue."},
           {"agent mode needs a plan",
            {{"errorEvent",
              {{"error", "Agent mode needs a paid plan"}, {"code", "AGENT_MODE_REQUIRES_UPGRADE"}}}},
            true,
            "**Error:** Agent mode needs a paid plan\n\nAgent mode requires a paid plan. [Upgrade your "
            "plan](" +
                account + ") or switch to Chat mode to continue."},
           {"another code",
            {{"errorEvent", {{"error", "Slow down"}, {"code", "RATE_LIMITED"}}}},
            true,
            "**Error:** Slow down"},
       }) {
    SCOPED_TRACE(name);
    const auto before = messages().size();
    sandbox->scriptAgent(json::array({script}));
    // A partial answer stays as a message of its own between the question and the error, which
    // makes three new messages instead of two. The second case therefore goes from 4 messages to
    // 7, the third from 7 to 10.
    send("How are sales?", before + (partial ? 3 : 2));
    // What arrived before the error stays, as Stop keeps it.
    if (partial) {
      EXPECT_FALSE(messages()[before + 1]["error"].get<bool>());
      EXPECT_THAT(contentOf(before + 1), HasSubstr("Here is an overview"));
    }
    EXPECT_TRUE(messages().back()["error"].get<bool>());
    // The first two codes give the error line, a blank line and a hint with a link. The last
    // case's code has no hint, so the error line stands alone.
    EXPECT_EQ(contentOf(messages().size() - 1), want);
  }
}

TEST_F(ChatPageTest, AnUnreachableApiGivesTheNetworkHint) {
  auto config = sandboxConfig();
  config.apiUrl = "https://127.0.0.1:9/api";  // allowed, but nothing listens
  // The swap comes before openNew because view and page are built on whichever App is in place at
  // that moment. The new App starts signed out and needs its own signIn.
  app = std::make_unique<App>(io, config, credentials, clock, ":memory:");
  signIn(*app);
  openNew("chat");
  send("How are sales?", 2);
  EXPECT_EQ(
      contentOf(1),
      "**Error:** Could not reach the Tavrel API. The desktop build needs this origin allowed by the API "
      "CORS policy.\n\nThe packaged app cannot reach the API. The API's CORS allowlist must include the "
      "desktop app's origin, or API calls must be routed through the desktop shell's HTTP layer.");
  EXPECT_TRUE(messages()[1]["error"].get<bool>());
}

TEST_F(ChatPageTest, ADecisionAboutAFileIsAnsweredThroughTheGate) {
  struct Case {
    const char* option;
    const char* label;
    bool uploaded;
  };
  for (auto [option, label, uploaded] :
       {Case{"usage:conversation", "Just look at it", false}, Case{"usage:data", "Import as data", true}}) {
    SCOPED_TRACE(option);
    // The first case ends with an agent call. Without the reset the second case would still count
    // it, and the check for zero agent calls below would fail.
    sandbox->reset();
    openNew("agent");
    askAboutAFile();
    EXPECT_THAT(said(), ElementsAre("user: what is in this file?",
                                    "assistant: <p>What should I do with sales.csv?</p>\n"));
    // The staged file has left the composer and now belongs to the pending decision, which is why
    // the answer below can still name it and upload it.
    EXPECT_EQ(state()["composer"]["staged"], json::array());
    EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 0);
    auto gate = gateBody();
    EXPECT_EQ(gate["message"], "what is in this file?");
    EXPECT_EQ(gate["mode"], "agent");
    EXPECT_EQ(gate["workspaceId"], "all");
    EXPECT_FALSE(gate.contains("conversationId"));
    EXPECT_EQ(gate["attachments"][0]["name"], "sales.csv");
    EXPECT_EQ(gate["attachments"][0]["kind"], "spreadsheet");
    // csvFile() has four lines. The first gives the headers region and amount, the other three are
    // the rows.
    EXPECT_EQ(gate["attachments"][0]["rowCount"], 3);
    EXPECT_EQ(gate["attachments"][0]["headers"], json::array({"region", "amount"}));
    // The draft entry keeps the decision until the conversation has an id.
    EXPECT_EQ(app->conversationCache().readConversationCache(std::nullopt).decision["question"],
              "What should I do with sales.csv?");

    intent("decide", {{"id", option}, {"label", label}});
    // The four messages are the question, the gate's question, the label of the chosen option as
    // the user's words, and the agent's answer.
    ASSERT_TRUE(waitForMessages(4));
    gate = gateBody();
    // Answering sends the gate the option's id and no words. The original question is kept aside
    // and goes to the agent once the gate has let it through, as the agent body below shows.
    EXPECT_EQ(gate["message"], "");
    EXPECT_EQ(gate["option"], option);
    EXPECT_EQ(gate["attachments"][0]["name"], "sales.csv") << "the remembered descriptors";
    EXPECT_EQ(gate["history"].size(), 2u);
    EXPECT_EQ(said()[2], std::string("user: ") + label);
    EXPECT_TRUE(state()["cards"]["decision"].is_null());
    const auto body = agentBody();
    EXPECT_EQ(body["message"], "what is in this file?");
    // Just looking sends a temporary request with a summary of the file in its context. Importing
    // sends a lasting request with the file itself.
    EXPECT_EQ(body["temporary"], !uploaded);
    EXPECT_EQ(body.contains("files"), uploaded);
    if (uploaded)
      EXPECT_EQ(body["files"][0]["name"], "sales.csv");
    else
      EXPECT_THAT(body["context"].get<std::string>(),
                  HasSubstr("Attached file (temporary analysis only — NOT saved): sales.csv"));
  }
}

TEST_F(ChatPageTest, TheWordsDecideWhetherAFileIsKept) {
  struct Case {
    const char* words;
    bool uploaded;
  };
  for (auto [words, uploaded] :
       {Case{"please don't save this file", false}, Case{"save this to my workspace", true}}) {
    SCOPED_TRACE(words);
    openNew("agent");
    attach({csvFile()});
    // Two messages, not four: these words already settle whether the file is kept, so the gate
    // asks nothing in between.
    send(words, 2);
    EXPECT_EQ(gateBody()["message"], words);
    EXPECT_TRUE(state()["cards"]["decision"].is_null());
    const auto body = agentBody();
    EXPECT_EQ(body["temporary"], !uploaded);
    EXPECT_EQ(body.contains("files"), uploaded);
    // find() gives 0 when the context opens with the summary. That must hold for the file that is
    // not saved and must not hold for the one that is, so both directions are checked by one
    // comparison.
    EXPECT_EQ(body["context"].get<std::string>().find("Attached file (temporary") == 0, !uploaded);
  }
}

TEST_F(ChatPageTest, FilesWithoutWordsAskTheAgentToInspectThem) {
  openNew("agent");
  // The scripted gate answer carries a null decision, so the send passes straight on to the agent.
  sandbox->script("/api/conversation/evaluate", "POST",
                  json::array({{{"body", {{"state", {{"turn", 1}}}, {"decision", nullptr}}}}}));
  attach({textFile("notes.txt", "Remember the milk")});
  intent("send");
  ASSERT_TRUE(waitForMessages(2));
  // The conversation names the attached file, while the agent receives a full instruction in place
  // of the missing words.
  EXPECT_EQ(said()[0], "user: Attached: notes.txt");
  const auto body = agentBody();
  EXPECT_EQ(body["message"],
            "Inspect the attached file(s). Do not save or import them; just tell me what they contain.");
  // The text file itself goes along although the request is temporary. A spreadsheet that is only
  // looked at goes as a summary instead, as the two tests above show.
  EXPECT_EQ(body["files"][0]["name"], "notes.txt");
  EXPECT_EQ(body["temporary"], true);
}

TEST_F(ChatPageTest, TheGatesExecutionRequestRewritesTheQuestionAndPicksTheFiles) {
  struct Case {
    const char* name;
    json required;
    std::vector<std::string> uploads;
    bool summary;
  };
  // A required name that matches a staged file selects just that file. When no name matches, the
  // page falls back to all staged files: notes.txt is uploaded and sales.csv is described in the
  // context.
  for (const auto& [name, required, uploads, summary] : std::vector<Case>{
           {"only the named file", {"notes.txt"}, {"notes.txt"}, false},
           {"names that match nothing", {"missing.csv"}, {"notes.txt"}, true},
       }) {
    SCOPED_TRACE(name);
    openNew("agent");
    sandbox->script(
        "/api/conversation/evaluate", "POST",
        json::array(
            {{{"body",
               {{"state", {{"turn", 1}}},
                {"execution_request", {{"message", "Read the notes"}, {"files_required", required}}}}}}}));
    attach({csvFile(), textFile("notes.txt", "Remember the milk")});
    send("what do these say?", 2);
    // The gate's rewritten message goes to the agent only; the conversation keeps showing what the
    // user typed.
    EXPECT_EQ(said()[0], "user: what do these say?");
    const auto body = agentBody();
    EXPECT_EQ(body["message"], "Read the notes");
    std::vector<std::string> sent;
    for (const auto& file : body.value("files", json::array())) sent.push_back(file["name"]);
    EXPECT_EQ(sent, uploads);
    EXPECT_EQ(body["context"].get<std::string>().find("sales.csv") != std::string::npos, summary);
  }
}

TEST_F(ChatPageTest, WithoutTheDecisionServiceFilesGoToTheImportCardAndWordsToTheAgent) {
  openNew("agent");
  // Two failures are queued because this test reaches the gate twice: once with the file and once
  // with the words at the end. Asking without saving in between does not use one up.
  sandbox->script("/api/conversation/evaluate", "POST",
                  json::array({{{"status", 500}, {"body", {{"error", "down"}}}},
                               {{"status", 500}, {"body", {{"error", "down"}}}}}));
  attach({csvFile()});
  intent("input", {{"text", "look at this"}});
  intent("send");
  ASSERT_TRUE(waitFor([&] { return state()["cards"]["importChoice"].is_object() && idle(); }));
  EXPECT_EQ(state()["cards"]["importChoice"]["questionLine"], "Then: “look at this”");
  // The import card has taken over both the file and the words, so the composer is empty, and
  // nothing enters the conversation until the user picks something on the card.
  EXPECT_EQ(state()["composer"]["staged"], json::array());
  EXPECT_EQ(state()["composer"]["input"], "");
  EXPECT_EQ(messages(), json::array());
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 0);

  // Asking without saving: the summary only, no gate.
  intent("askWithoutSaving");
  ASSERT_TRUE(waitForMessages(2));
  EXPECT_TRUE(state()["cards"]["importChoice"].is_null());
  auto body = agentBody();
  EXPECT_EQ(body["message"], "look at this");
  EXPECT_EQ(body["temporary"], true);
  EXPECT_FALSE(body.contains("files"));
  EXPECT_THAT(body["context"].get<std::string>(), HasSubstr("sales.csv"));
  EXPECT_EQ(sandbox->requestCount("/api/conversation/evaluate"), 1);

  // Words alone go straight to the agent.
  send("delete the old report", 4);
  // The second call shows that the gate was tried and failed again. With no file to decide about,
  // the page then passes the words to the agent instead of opening the card.
  EXPECT_EQ(sandbox->requestCount("/api/conversation/evaluate"), 2);
  EXPECT_EQ(agentBody()["message"], "delete the old report");
}

TEST_F(ChatPageTest, AnImportAsksTheCardsQuestionWithTheImportedContextOnce) {
  openNew("chat");
  sandbox->script("/api/conversation/evaluate", "POST",
                  json::array({{{"status", 500}, {"body", json::object()}}}));
  attach({csvFile("regions.csv")});
  submit("What stands out?");
  // Imported once the card has read the file.
  ASSERT_TRUE(waitFor([&] {
    const auto& card = state()["cards"]["importChoice"];
    return card.is_object() && card["detectedFields"].is_object();
  }));
  intent("import");
  // The three messages are the dataset card of the import, the card's question and the agent's
  // answer.
  ASSERT_TRUE(waitForMessages(3));
  EXPECT_TRUE(messages()[0]["datasetCard"].is_object());
  EXPECT_EQ(said()[1], "user: What stands out?");
  // The dataset is named after the file without its ending: regions.csv becomes regions.
  EXPECT_THAT(agentBody()["context"].get<std::string>(),
              HasSubstr("Imported dataset (already saved — do not import it again): regions"));
  EXPECT_EQ(sandbox->requestCount("/api/conversation/evaluate"), 1);
  // From 3 messages to 5. The imported dataset was announced with the previous question, so this
  // request must not mention it again.
  send("And the totals?", 5);
  EXPECT_THAT(agentBody()["context"].get<std::string>(), Not(HasSubstr("Imported dataset")));
}

TEST_F(ChatPageTest, AGatedSendStartsItsWorkingRowWithoutTheLastAnswersTools) {
  openNew("agent");
  // This answer runs first so that its tools are there to leak: a working row that was not cleared
  // would show them during the next send.
  send("How are sales?", 2);
  // Holds the gate's answer back long enough for the test to look at the row while the page waits
  // for it.
  sandbox->script("/api/conversation/evaluate", "POST", json::array({{{"delayMs", 300}}}));
  submit("delete the old report");
  ASSERT_TRUE(waitFor([&] {
    return live()["working"].is_object() && live()["working"]["status"] == "Understanding your request...";
  }));
  // A copy, so that the checks below all look at the same moment of the live slice.
  const auto working = live()["working"];
  EXPECT_EQ(working["progress"], json::array());
  EXPECT_EQ(working["findings"], json::array());
  EXPECT_EQ(working["capabilities"], std::string());
  ASSERT_TRUE(waitForMessages(4));
}

TEST_F(ChatPageTest, AnsweringADecisionStartsItsWorkingRowWithoutTheLastAnswersTools) {
  openNew("agent");
  // The whole test stays on one page object and moves it between addresses. open() would make a
  // new page and view, with no earlier answer whose tools could show up in the row.
  const auto id = startConversation();
  askAboutAFile();  // the decision is kept with that conversation
  page->show(resolveRoute("/"));
  // Starting a new chat makes the page move to "/", and follow() below takes that move. The
  // decision belongs to the first conversation and waits in its cache entry meanwhile.
  intent("newChat");
  follow();
  send("How are sales?", 2);  // another conversation's answer, with its tools
  follow();
  page->show(resolveRoute("/c/" + id));
  // Checked without running io first, so the decision must come from the local cache during show()
  // and not from a request.
  ASSERT_TRUE(state()["cards"]["decision"].is_object());
  // The first conversation showed four messages, but two come back: the question about the file
  // went to the gate and not to the agent, so what loads is the first exchange. The wait also lets
  // the load finish before the decision is answered.
  ASSERT_TRUE(waitFor([&] { return messages().size() == 2 && idle(); }));
  sandbox->script("/api/conversation/evaluate", "POST", json::array({{{"delayMs", 300}}}));
  intent("decide", {{"id", "usage:data"}, {"label", "Import as data"}});
  ASSERT_TRUE(waitFor([&] {
    return live()["working"].is_object() && live()["working"]["status"] == "Understanding your request...";
  }));
  const auto working = live()["working"];
  EXPECT_EQ(working["progress"], json::array());
  EXPECT_EQ(working["capabilities"], std::string());
  ASSERT_TRUE(waitFor([&] { return idle(); }));
}

TEST_F(ChatPageTest, ActionWordsGoThroughTheGateOnlyInAgentMode) {
  openNew("chat");
  send("delete the old report", 2);
  // In chat mode the same words reach the agent directly. The rest of the test sends them in agent
  // mode, where the gate asks for approval first.
  EXPECT_EQ(sandbox->requestCount("/api/conversation/evaluate"), 0);
  EXPECT_EQ(agentBody()["message"], "delete the old report");

  openNew("agent");
  send("delete the old report", 2);
  // Still the one call from the chat-mode part, since the sandbox's counts survive openNew. The
  // agent hears nothing until the approval.
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 1);
  EXPECT_EQ(contentOf(1), "Should I go ahead with this: \"delete the old report\"?");
  intent("decide", {{"id", "approval:deny"}, {"label", "No, leave it"}});
  ASSERT_TRUE(waitForMessages(4));
  EXPECT_EQ(said()[2], "user: No, leave it");
  EXPECT_EQ(contentOf(3), "Cancelled — nothing was saved or changed.");
  // Refusing is answered with a fixed text, without an agent call.
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 1);

  // The conversation goes on from the 4 messages of the refusal: 6 with the repeated question and
  // the gate's question, 8 with the approval and the agent's answer.
  send("delete the old report", 6);
  intent("decide", {{"id", "approval:approve"}, {"label", "Yes, go ahead"}});
  ASSERT_TRUE(waitForMessages(8));
  EXPECT_EQ(said()[6], "user: Yes, go ahead");
  // The agent receives the original words, not the label "Yes, go ahead" that the conversation
  // shows.
  EXPECT_EQ(agentBody()["message"], "delete the old report");
}

TEST_F(ChatPageTest, AnsweringADecisionCanFailAskAgainCancelOrNeedTheFilesAgain) {
  openNew("agent");
  askAboutAFile();

  // The service does not answer: the decision stays.
  sandbox->script("/api/conversation/evaluate", "POST",
                  json::array({{{"status", 503}, {"body", json::object()}}}));
  intent("decide", {{"id", "usage:data"}, {"label", "Import as data"}});
  // The message count does not change when the gate fails, so the wait looks for the notice. Idle
  // is part of it because the next answer can only be given once this one has ended.
  ASSERT_TRUE(waitFor([&] { return !state()["notice"].get<std::string>().empty() && idle(); }));
  EXPECT_EQ(state()["notice"], "The decision service is unavailable right now. Please try again.");
  EXPECT_TRUE(state()["cards"]["decision"].is_object());
  // The failed attempt leaves no user message behind. The label is added once the gate has
  // answered, so trying again does not show it twice.
  EXPECT_EQ(messages().size(), 2u);

  // A further decision.
  sandbox->script("/api/conversation/evaluate", "POST",
                  json::array({{{"body",
                                 {{"state", {{"unresolved_questions", {"sheet"}}}},
                                  {"decision",
                                   {{"question", "Which sheet?"},
                                    {"options", {{{"id", "sheet:1"}, {"label", "The first"}}}},
                                    {"allowFreeText", false}}}}}}}));
  intent("decide", {{"id", "usage:data"}, {"label", "Import as data"}});
  ASSERT_TRUE(waitForMessages(4));
  EXPECT_THAT(said(), ElementsAre(testing::_, testing::_, "user: Import as data",
                                  "assistant: <p>Which sheet?</p>\n"));
  EXPECT_EQ(state()["cards"]["decision"]["question"], "Which sheet?");
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 0);

  // Cancelling forgets the files.
  intent("decide", {{"id", "confirm:cancel"}, {"label", "Cancel"}});
  ASSERT_TRUE(waitForMessages(6));
  EXPECT_EQ(contentOf(5), "Cancelled — nothing was saved or changed.");
  EXPECT_TRUE(state()["cards"]["decision"].is_null());

  // A page opened later no longer holds the file the cached decision was about.
  openNew("agent");
  askAboutAFile();
  // The new page finds the decision in the App's cache, but the file's bytes went with the old
  // page. The remembered name is enough to ask the user for the file again.
  open("/");
  ASSERT_TRUE(state()["cards"]["decision"].is_object()) << "restored from the draft entry";
  intent("decide", {{"id", "usage:data"}, {"label", "Import as data"}});
  ASSERT_TRUE(waitFor([&] { return !state()["notice"].get<std::string>().empty() && idle(); }));
  EXPECT_EQ(state()["notice"], "Please re-attach sales.csv to continue.");
  // Unlike after the 503 above, the decision is taken away: it cannot be answered without the
  // file, and attaching that file again starts a new question.
  EXPECT_TRUE(state()["cards"]["decision"].is_null());
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 0);
}

// Reopens a conversation whose cached decision may be out of date. The cached one shows first, and
// the service's state then either confirms or removes it; when the service fails, the cached
// decision stays.
TEST_F(ChatPageTest, AReopenedConversationShowsItsMessagesAndTheDecisionTheServiceStillAsks) {
  openNew("agent");
  const auto id = startConversation();
  askAboutAFile();
  EXPECT_EQ(app->conversationCache().readConversationCache(id).decision["question"],
            "What should I do with sales.csv?");
  const auto statePath = "/api/conversation/state/" + id;
  struct Case {
    const char* name;
    json stateAnswer;
    bool decisionShown;
  };
  for (const auto& [name, stateAnswer, decisionShown] : std::vector<Case>{
           {"still open on the service", json(), true},
           {"closed on the service",
            {{"body", {{"state", {{"unresolved_questions", json::array()}}}}}},
            false},
           {"service unreachable", {{"status", 503}, {"body", json::object()}}, true},
       }) {
    SCOPED_TRACE(name);
    // Also clears the request counts, so the wait for exactly one state request below is about
    // this case alone.
    sandbox->reset();
    // A null stateAnswer leaves the state request unscripted, and the sandbox answers for itself.
    if (!stateAnswer.is_null()) sandbox->script(statePath, "GET", json::array({stateAnswer}));
    // The messages come later than the state, so that both have arrived once they are shown.
    sandbox->script(
        "/api/ai/chat/messages", "GET",
        json::array(
            {{{"delayMs", 400},
              {"body",
               {{"data",
                 {{{"query", "How are sales?"},
                   {"answer", "Sales are up."},
                   {"usage", {{"totalTokens", 1234}}},
                   {"richResponse",
                    {{"interaction",
                      {{"kind", "approval"}, {"question", "Go ahead?"}, {"options", {"Yes"}}}}}}}}}}}}}));
    open("/c/" + id);
    EXPECT_TRUE(state()["cards"]["decision"].is_object()) << "the cached decision shows at once";
    ASSERT_TRUE(waitFor([&] { return sandbox->requestCount(statePath) == 1; }));
    ASSERT_TRUE(waitFor([&] { return messages().size() == 2; }));
    // Read after the messages have arrived, by which time the state's answer has been applied as
    // well. Checked earlier, the closed case could still show the cached decision.
    EXPECT_EQ(state()["cards"]["decision"].is_object(), decisionShown);
    EXPECT_THAT(said(), ElementsAre("user: How are sales?", "assistant: <p>Sales are up.</p>\n"));
    // Comes from the usage of the loaded message: 1234 tokens, shown with a thousands separator.
    EXPECT_EQ(state()["header"]["tokensText"], "1,234 tokens");
    EXPECT_EQ(state()["cards"]["interaction"]["title"], "Confirmation needed") << "the last answer asked";
    EXPECT_EQ(state()["cards"]["regenerate"], true);
  }

  // A failed load leaves a notice and the screen as it was.
  sandbox->script("/api/ai/chat/messages", "GET", json::array({{{"status", 500}, {"body", json::object()}}}));
  open("/c/" + id);
  ASSERT_TRUE(waitFor([&] { return !state()["notice"].get<std::string>().empty(); }));
  EXPECT_EQ(state()["notice"], "Failed to load messages (500)");
  // open() has made a new page, so the screen the failure leaves alone is an empty one.
  EXPECT_EQ(messages(), json::array());
}

TEST_F(ChatPageTest, RegenerateAsksTheLastQuestionAgain) {
  openNew("chat");
  const auto id = startConversation();
  intent("regenerate");
  // Waiting for a message count would prove nothing here, as it is 2 before and after. The second
  // agent call together with idle marks the end.
  ASSERT_TRUE(waitFor([&] { return sandbox->requestCount("/api/ai/chat") == 2 && idle(); }));
  EXPECT_EQ(messages().size(), 2u) << "the answer is replaced";
  EXPECT_EQ(said()[0], "user: How are sales?");
  EXPECT_EQ(agentBody()["message"], "How are sales?");

  // A reopened conversation asks its last user message again.
  open("/c/" + id);
  // Four messages, because the service has stored both askings, while the page that regenerated
  // showed only the newer answer.
  ASSERT_TRUE(waitFor([&] { return messages().size() == 4; }));
  EXPECT_EQ(state()["cards"]["regenerate"], true);
  intent("regenerate");
  ASSERT_TRUE(waitFor([&] { return sandbox->requestCount("/api/ai/chat") == 3 && idle(); }));
  // The last answer is replaced in the reopened conversation too: one is removed and one added, so
  // the count stays at 4.
  EXPECT_EQ(messages().size(), 4u);
  EXPECT_EQ(agentBody()["message"], "How are sales?");
  EXPECT_EQ(agentBody()["conversationId"], id);
}

TEST_F(ChatPageTest, NewChatStartsOverAndDropsTheRunningAnswer) {
  openNew("agent");
  const auto id = startConversation();
  askAboutAFile();
  intent("newChat");
  EXPECT_EQ(messages(), json::array());
  EXPECT_EQ(state()["header"]["tokensText"], "");
  EXPECT_TRUE(state()["cards"]["decision"].is_null());
  // The second value tells whether the move replaces the current address. It is false here, so the
  // user can go back to the conversation, whereas the move to a new conversation's address
  // replaces "/".
  EXPECT_EQ(view->moves.back(), (std::pair<std::string, bool>{"/", false}));
  follow();
  // The decision is gone from the conversation's cache entry as well. If it were left there,
  // reopening that conversation would bring it back.
  EXPECT_TRUE(app->conversationCache().readConversationCache(id).decision.is_null());
  EXPECT_FALSE(state()["empty"].is_null());

  // A running answer is cut off and reports nothing into the new chat.
  sandbox->scriptAgent(json::array({{{"delayMs", 1000}}}));
  submit("How are sales?");
  ASSERT_TRUE(waitFor([&] { return !idle(); }));
  intent("newChat");
  EXPECT_EQ(messages(), json::array());
  // Idle straight after the intent, with no turn of the io loop: the page lets go of the running
  // send at once and does not wait for it to end.
  EXPECT_TRUE(idle());
  // Exactly two messages must be there at the end. A late report from the dropped send would make
  // it three or put an error in the answer's place.
  send("And now?", 2);
  EXPECT_EQ(said()[0], "user: And now?");
  EXPECT_FALSE(messages()[1]["error"].get<bool>());
}

TEST_F(ChatPageTest, TheQuestionInTheAddressIsSentOnceAndHandedOffFilesOpenTheCard) {
  open("/", {{"q", "  How are sales?  "}});
  ASSERT_TRUE(waitForMessages(2));
  EXPECT_EQ(said()[0], "user: How are sales?");
  // The first move replaces the address with one that has no question, before the move to the
  // conversation's own address.
  EXPECT_EQ(view->moves.front(), (std::pair<std::string, bool>{"/", true}));
  // Shows the page the same question once more. Trimmed, it equals the one already sent, so the
  // agent count has to stay at 1.
  page->show(resolveRoute("/", {{"q", "How are sales?"}}));
  runReady(io);
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 1);

  auto file = csvFile();
  // Files from another page wait in this App-wide list. The chat empties it as it opens, so a
  // later chat page does not receive them a second time.
  app->fileHandOff().push_back(file);
  open("/", {{"q", "Summarise sales.csv"}, {"intent", "knowledge"}});
  EXPECT_TRUE(app->fileHandOff().empty());
  const auto& card = state()["cards"]["importChoice"];
  ASSERT_TRUE(card.is_object());
  // With files at hand the question is not sent but kept on the card, to follow the import. The
  // intent "knowledge" ticks the knowledge choice and leaves analytics off.
  EXPECT_EQ(card["questionLine"], "Then: “Summarise sales.csv”");
  EXPECT_EQ(card["knowledge"], true);
  EXPECT_EQ(card["analytics"], false);
  EXPECT_EQ(view->moves.front(), (std::pair<std::string, bool>{"/", true}));
  // Gives a send started by mistake its turn on io; without it the unchanged count would prove
  // nothing.
  runReady(io);
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 1);
}

TEST_F(ChatPageTest, TheQuestionInTheAddressOfAConversationFollowsItsMessages) {
  // The service starts with two finished exchanges, so the page loads 4 messages and the question
  // from the address brings them to 6.
  const auto id =
      sandbox
          ->control("POST", "conversation",
                    {{"email", sandbox->demoEmail()}, {"name", "Earlier"}, {"exchanges", 2}})["id"]
          .get<std::string>();
  open("/c/" + id, {{"q", "And then?"}, {"from", "feed"}});
  ASSERT_TRUE(waitForMessages(6));
  // Indexes 0 to 3 are the stored exchanges and 4 is the new question. It must come after them,
  // even though it was known before they had loaded.
  const auto shown = said();
  EXPECT_EQ(shown[0], "user: Question 1");
  // Compares 19 characters: 11 for the role and its separator, 3 for the paragraph tag and 5 for
  // the start of the word. The rest of the stored answer is left open.
  EXPECT_EQ(shown[3].substr(0, 19), "assistant: <p>Answe");
  EXPECT_EQ(shown[4], "user: And then?");
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 1);
}

TEST_F(ChatPageTest, FilesAreStagedOnceAndAtMostTwentyMegabytesEach) {
  openNew("chat");
  // The size field says 21 * 1,048,576 = 22,020,096 bytes while the bytes are empty, so the limit
  // is applied to the stated size. The sheet beside it is still staged.
  attach({csvFile(), {"huge.pdf", "application/pdf", "", 21u << 20}});
  EXPECT_EQ(state()["notice"], "huge.pdf is larger than 20 MB");
  const auto csvSize = std::to_string(csvFile().bytes.size()) + " B";
  EXPECT_EQ(state()["composer"]["staged"], json::array({{{"name", "sales.csv"}, {"sizeText", csvSize}}}));
  EXPECT_EQ(state()["composer"]["canSend"], true);
  // The first dropped file equals the staged one and is skipped. The second shares its name but
  // not its content, so it counts as another file and the list grows from 1 to 2.
  view->drops[4] = {csvFile(), textFile("sales.csv", "other")};
  intent("drop", {{"dropId", 4}});
  ASSERT_TRUE(waitFor([&] { return state()["composer"]["staged"].size() == 2; }));
  intent("removeStaged", {{"index", 0}});
  // The five bytes of "other" show that the second file is the one left, which the equal names
  // could not tell.
  EXPECT_EQ(state()["composer"]["staged"], json::array({{{"name", "sales.csv"}, {"sizeText", "5 B"}}}));
  intent("dismissNotice");
  EXPECT_EQ(state()["notice"], "");
}

TEST_F(ChatPageTest, OnAWebHostSendingWaitsForTheHumanCheck) {
  open("/", {}, true);
  EXPECT_EQ(state()["composer"]["humanCheck"]["required"], true);
  intent("input", {{"text", "How are sales?"}});
  EXPECT_EQ(state()["composer"]["canSend"], false);
  intent("send");
  // If the page had started a send in spite of the missing check, this is where it would run and
  // add a message.
  runReady(io);
  EXPECT_EQ(messages(), json::array());

  // The generation says which showing of the check the token belongs to; the first one on this
  // page is 1. The window test further down reads the number from the slice instead.
  intent("humanCheck", {{"generation", 1u}, {"token", "passed"}});
  EXPECT_TRUE(state()["composer"]["humanCheck"].is_null());
  EXPECT_EQ(state()["composer"]["canSend"], true);
  // The request to remember the check goes out through io, so it is there only after this turn,
  // while the composer is unlocked at once.
  runReady(io);
  ASSERT_FALSE(view->requests.empty());
  EXPECT_EQ(view->requests.back(),
            (std::pair<std::string, json>{"sessionStorageSet",
                                          {{"key", "tavrel_human_verified"}, {"value", "1"}}}));

  // A window that passed before is verified from the start, as is the desktop.
  page.reset();
  retired.push_back(std::move(view));
  view = std::make_unique<PageHarness>(*app, true);
  view->sessionVerified = true;
  page = std::make_unique<ChatPage>(*view, resolveRoute("/"));
  EXPECT_TRUE(state()["composer"]["humanCheck"].is_null());
  // Without the third argument the view is a desktop one, which asks for no check.
  open("/");
  EXPECT_TRUE(state()["composer"]["humanCheck"].is_null());
}

TEST_F(ChatPageTest, TheModeIsReadFromAndWrittenToThePreferences) {
  const auto userId = run(app->identity().currentUserId());
  // The extra key "theme" is there to show that storing the mode rewrites one value and leaves the
  // rest of the document alone.
  run(setSetting(app->api(), "agent_preferences", {{"defaultMode", "chat"}, {"theme", "kept"}},
                 {.userId = userId}));
  open("/");
  // The stored mode is read after the page has opened, so the header needs a wait. A change by the
  // user shows at once and is saved in the background.
  ASSERT_TRUE(waitFor([&] { return state()["header"]["mode"] == "chat"; }));
  intent("mode", {{"mode", "agent"}});
  EXPECT_EQ(state()["header"]["mode"], "agent");
  SettingScope scope{.userId = userId};
  EXPECT_TRUE(waitFor(
      [&] { return run(getSetting(app->api(), "agent_preferences", scope))["defaultMode"] == "agent"; }));
  // The whole document is compared, so a save that dropped the theme or added a key would fail
  // here.
  EXPECT_EQ(run(getSetting(app->api(), "agent_preferences", scope)),
            (json{{"defaultMode", "agent"}, {"theme", "kept"}}));
  send("How are sales?", 2);
  EXPECT_EQ(agentBody()["mode"], "agent");
}

TEST_F(ChatPageTest, TheGreetingAndTheGateUseTheWorkspace) {
  const auto organisation = demoOrganisation();
  run(setSetting(app->api(), "workspace_context",
                 {{"companyName", "Acme Bikes"}, {"description", "We sell bikes!!!"}},
                 {.organisationId = organisation}));
  open("/");
  // The greeting can only name the company once the workspace settings have arrived, so the first
  // heading may be a different one.
  ASSERT_TRUE(
      waitFor([&] { return state()["empty"]["heading"] == "What should we look at for Acme Bikes today?"; }));
  EXPECT_EQ(
      state()["empty"]["line"],
      "Ask me to analyse data, create reports, or take actions. Drag & drop a file anywhere on this page to "
      "attach it.");
  EXPECT_EQ(state()["empty"]["prompts"].size(), 4u) << "from the sources, else from the description";
  intent("mode", {{"mode", "agent"}});
  // In agent mode these action words go through the gate, whose request carries the list of data
  // sources that is checked below.
  send("delete the old report", 2);
  json names = json::array();
  for (const auto& source : run(listDataSources(view->account(), view->api(), view->identity())))
    names.push_back(source.name);
  json sent = json::array();
  // The body needs a name of its own: gateBody()["sources"] in the loop's head would refer into a
  // temporary that a range-for need not keep alive.
  const auto gate = gateBody();
  for (const auto& source : gate["sources"]) sent.push_back(source["name"]);
  // Both are JSON arrays, so the order of the sources has to match as well as their names.
  EXPECT_EQ(sent, names);
}

TEST_F(ChatPageTest, TheAgentsInteractionsAreAnsweredWithoutTheGate) {
  openNew("chat");
  send("Please connect our ERP integration", 2);
  const auto& form = state()["cards"]["interaction"];
  ASSERT_TRUE(form.is_object());
  EXPECT_EQ(form["form"], true);
  // The name is given with spaces around it, and the message below must show it trimmed as "Sales
  // API".
  intent("saveIntegration", {{"values",
                              {{"name", "  Sales API "},
                               {"dataUrl", "https://erp.example.com/orders"},
                               {"clientId", "client"},
                               {"clientSecret", "s3cret"}}}});
  ASSERT_TRUE(waitForMessages(4));
  EXPECT_EQ(said()[2], "user: I saved the secure configuration for Sales API" + std::string(kSavedTail));
  // Looks through the whole request, so the secret typed into the form may not reach the agent in
  // any field.
  EXPECT_THAT(agentBody().dump(), Not(HasSubstr("s3cret")));
  EXPECT_TRUE(state()["cards"]["interaction"].is_null());

  // A question with options, answered by an option even in agent mode with an action word.
  intent("mode", {{"mode", "agent"}});
  // The scripted body answers in one piece and carries an interaction of the kind "choice", which
  // the page turns into a card with options in place of a form.
  sandbox->script("/api/ai/chat", "POST",
                  json::array({{{"body",
                                 {{"answer", "Which region first?"},
                                  {"interaction",
                                   {{"kind", "choice"},
                                    {"question", "Which region first?"},
                                    {"options", {"Run the North report", "Skip"}}}}}}}}));
  send("Compare the regions", 6);
  EXPECT_EQ(state()["cards"]["interaction"], (json{{"form", false},
                                                   {"title", "A quick question"},
                                                   {"question", "Which region first?"},
                                                   {"options", {"Run the North report", "Skip"}}}));
  // Taken after the question, whose own way through the page may have used the gate. What matters
  // is that choosing an option adds no further call.
  const auto gateCalls = sandbox->requestCount("/api/conversation/evaluate");
  intent("interactionOption", {{"text", "Run the North report"}});
  ASSERT_TRUE(waitForMessages(8));
  EXPECT_EQ(agentBody()["message"], "Run the North report");
  EXPECT_EQ(sandbox->requestCount("/api/conversation/evaluate"), gateCalls);
  EXPECT_TRUE(state()["cards"]["interaction"].is_null());
}

TEST_F(ChatPageTest, ABrokenAnswerKeepsItsConversationWhatArrivedAndSaysWhy) {
  struct Case {
    const char* name;
    json script;
    std::string want;  // the error message
  };
  for (const auto& [name, script, want] : std::vector<Case>{
           {"the stream breaks off", {{"cutAfterEvents", 8}}, "**Error:** Stream interrupted"},
           {"an error event",
            {{"errorEvent", {{"error", "The agent failed"}}}},
            "**Error:** The agent failed"},
       }) {
    SCOPED_TRACE(name);
    openNew("chat");
    sandbox->scriptAgent(json::array({script}));
    submit("How are sales?");
    // The wait accepts two or more messages and the next line asks for exactly three. A missing
    // partial answer or error then fails with its count instead of a timeout.
    ASSERT_TRUE(waitFor([&] { return idle() && messages().size() >= 2; }));
    ASSERT_EQ(messages().size(), 3u);
    EXPECT_FALSE(messages()[1]["error"].get<bool>());
    EXPECT_FALSE(contentOf(1).empty());
    EXPECT_TRUE(messages()[2]["error"].get<bool>());
    EXPECT_EQ(contentOf(2), want);
    // The service started the conversation: the page moves to it, and the next question goes on in it.
    ASSERT_FALSE(view->moves.empty());
    EXPECT_THAT(view->moves.back().first, StartsWith("/c/"));
    // Replaces "/" in the history, as after an answer that went well.
    EXPECT_TRUE(view->moves.back().second);
    const auto id = routeIdOf(view->moves.back().first);
    EXPECT_TRUE(waitFor([&] {
      return sandbox->lastAgentBody("/api/conversation/state/" + id) == R"({"execution_status":"failed"})";
    }));
    follow();
    // Five messages: the question, the partial answer and the error, then this question with its
    // answer.
    send("And last month?", 5);
    EXPECT_EQ(agentBody()["conversationId"], id);
  }
}

// Each case answers the load with content that is not a conversation. No script sets an error
// status, so the page has to notice it from the body, and must show the notice and not an empty
// conversation without a word.
TEST_F(ChatPageTest, AConversationThatLoadsAsSomethingElseSaysSo) {
  openNew("chat");
  const auto id = startConversation();
  struct Case {
    const char* name;
    json response;
  };
  for (const auto& [name, response] : std::vector<Case>{
           {"a sign-in page of a captive portal",
            {{"bodyText", "<html><body>Sign in to the Wi-Fi</body></html>"}}},
           {"JSON of another shape", {{"body", {{"data", {{"html", "<p>Welcome</p>"}}}}}}},
           {"JSON that is not an object", {{"body", json::array({1, 2})}}},
       }) {
    SCOPED_TRACE(name);
    sandbox->script("/api/ai/chat/messages", "GET", json::array({response}));
    open("/c/" + id);
    // Every case gets a new page through open(), so the notice of the case before cannot end this
    // wait.
    ASSERT_TRUE(waitFor([&] { return state()["notice"] == "Could not load this conversation"; }));
    EXPECT_EQ(messages(), json::array());
  }
}

TEST_F(ChatPageTest, AWaitForTheDecisionGateEndsWithStopOrNewChat) {
  struct Case {
    const char* name;
    const char* intent;
    bool keepsTheWords;
  };
  for (const auto& [name, ending, keepsTheWords] :
       {Case{"Stop", "stop", true}, Case{"New Chat", "newChat", false}}) {
    SCOPED_TRACE(name);
    openNew("agent");
    // 600000 ms is ten minutes, far longer than the test should run. If the page becomes idle, the
    // intent ended the wait and not the gate's answer.
    sandbox->script("/api/conversation/evaluate", "POST", json::array({{{"delayMs", 600000}}}));
    attach({csvFile()});
    submit("what is in this file?");
    ASSERT_TRUE(waitFor([&] { return live()["working"].is_object(); }));
    EXPECT_EQ(state()["composer"]["busy"], true);  // Stop stands in for Send
    intent(ending);
    // Checked before io runs again: the page gives up the wait within the intent itself.
    EXPECT_TRUE(idle());
    EXPECT_TRUE(live()["working"].is_null());
    // Stop hands the words and the file back to the composer, so the user can change and send them
    // again. New Chat drops both.
    EXPECT_EQ(state()["composer"]["input"], keepsTheWords ? "what is in this file?" : "");
    EXPECT_EQ(state()["composer"]["staged"].size(), keepsTheWords ? 1u : 0u);
    // The next question is taken at once.
    intent("newChat");
    send("How are sales?", 2);
    EXPECT_FALSE(messages()[1]["error"].get<bool>());
  }
}

TEST_F(ChatPageTest, TheComposerAndTheHumanCheckOutliveAnotherPage) {
  open("/", {}, true);
  intent("humanCheck", {{"generation", 1u}, {"token", "passed"}});
  ASSERT_TRUE(state()["composer"]["humanCheck"].is_null());
  view->drops[1] = {csvFile()};
  intent("drop", {{"dropId", 1}});
  ASSERT_TRUE(waitFor([&] { return state()["composer"]["staged"].size() == 1; }));
  intent("input", {{"text", "half a quest"}});

  // The same page object leaves the screen and returns. Unlike with open(), nothing is rebuilt, so
  // the passed check, the staged file and the unfinished words must all still be there.
  page->hide();
  page->show(resolveRoute("/"));
  runReady(io);
  EXPECT_TRUE(state()["composer"]["humanCheck"].is_null());
  EXPECT_EQ(state()["composer"]["input"], "half a quest");
  EXPECT_EQ(state()["composer"]["staged"][0]["name"], "sales.csv");
}

TEST_F(ChatPageTest, CopyAndOpenInPortalAskTheView) {
  openNew("chat");
  send("How are sales?", 2);
  EXPECT_EQ(contentOf(0), "How are sales?");
  intent("openPortal");
  // The copy above has left a request in the list, so back() is valid from the first poll on, and
  // the wait ends when the newer one arrives.
  ASSERT_TRUE(waitFor([&] { return view->requests.back().first == "openWindow"; }));
  EXPECT_EQ(view->requests.back().second, (json{{"url", sandbox->env("TAVREL_PORTAL_URL") + "/ai"}}));
}

// The view's end of a window: keeps the newest value of each slice and acks it at once.
class ViewEnd final : public ViewChannel {
 public:
  // State messages overwrite the older value of their slice and are noted for an ack; everything
  // else is kept in order of arrival. The ack itself is sent later by ackAll, so the window is not
  // called back from within its own post.
  void post(std::string message) override {
    auto sent = json::parse(message);
    if (sent["type"] == "state") {
      slices[sent["slice"]] = sent["value"];
      unacked.push_back(sent["slice"]);
    } else {
      others.push_back(std::move(sent));
    }
  }
  void ackAll(Window& window) {
    // The list is taken out before the loop because receive() may make the window post again, and
    // that would append to unacked while it is being walked. Slices noted during the loop wait for
    // the next call.
    for (auto slices = std::exchange(unacked, {}); const auto& slice : slices)
      window.receive(json{{"type", "ack"}, {"slice", slice}}.dump());
  }
  // The last request of `kind` the core made.
  json request(const std::string& kind) const {
    // Searched from the end, since a kind can be asked for more than once and the newest request
    // is the one waiting for its reply.
    for (auto it = others.rbegin(); it != others.rend(); ++it)
      if ((*it)["type"] == "request" && (*it)["kind"] == kind) return *it;
    return json();
  }

  std::map<std::string, json> slices;
  std::vector<std::string> unacked;
  std::vector<json> others;
};

// A desktop window on the chat, driven as its view would drive it.
struct ChatWindowTest : ChatFixture {
  void SetUp() override {
    // The base class makes the App and signs in, and the window is opened on that App. TearDown
    // goes the other way round.
    ChatFixture::SetUp();
    owned = Window::open(*app, end, host);
  }
  void TearDown() override {
    // The window goes first, so that the base class's last run of io ends what it has left behind
    // while the App still exists.
    owned.reset();
    ChatFixture::TearDown();
  }
  void from(const json& message) { owned->receive(message.dump()); }
  // Waits for `done`, acknowledging each state the window sends meanwhile.
  bool shown(const std::function<bool()>& done) {
    return waitFor([&] {
      // post() only notes the slices, so every poll sends the acks before it looks at the result.
      end.ackAll(*owned);
      return done();
    });
  }

  // Opens the chat's import card on a three-row `name` and starts the import, whose second row
  // then waits out the rate limit.
  bool importWaitingOnTheRateLimit(const std::string& name) {
    std::string rows = "id,name\n";
    for (int row = 1; row <= 3; ++row) rows += std::to_string(row) + ",item " + std::to_string(row) + "\n";
    app->fileHandOff() = {ViewFile{.name = name, .type = "text/csv", .bytes = rows, .size = rows.size()}};
    from({{"type", "hello"}, {"pageId", "p1"}, {"locale", "en-US"}, {"sizeClass", "wide"}});
    from({{"type", "route"}, {"path", "/"}, {"query", {{"intent", "data"}}}});
    // gtest's ASSERT macros need a function that returns void. This helper returns a bool, so each
    // failed step gives false and the caller asserts on it.
    if (!shown([&] { return end.slices["page.chat"]["cards"]["importChoice"].is_object(); })) return false;
    // Lets one write to integration_data pass and refuses the next. It has to be set before the
    // import starts; with three rows the progress then stands at "1 of 3" until the clock is
    // moved.
    const auto limited =
        sandbox->fetch({"POST",
                        "/__sandbox/rate-limit",
                        {{"Content-Type", "application/json"}},
                        json{{"collection", "integration_data"}, {"after", 1}, {"refused", 1}}.dump()});
    if (limited.status != 200) return false;
    from({{"type", "intent"}, {"page", "chat"}, {"name", "import"}, {"args", json::object()}});
    return shown([&] {
      const auto& slice = end.slices["chat.import"];
      return slice.is_object() && slice.value("text", "") == "Importing... 1 of 3 rows";
    });
  }

  HostKind host = HostKind::Desktop;
  // Declared before the window, so it is destroyed after it: the window posts into this object for
  // as long as it lives.
  ViewEnd end;
  Window::Ptr owned;
};

// The same on a web host tab, whose chat asks for the human check.
struct ChatWebHostWindowTest : ChatWindowTest {
  // gtest constructs the fixture before it calls SetUp, which reads host when it opens the window.
  // A value set after that would come too late.
  ChatWebHostWindowTest() { host = HostKind::WebHost; }
};

TEST_F(ChatWindowTest, OneChatPageServesItsRoutesAndLeavesWithThem) {
  const auto chatMessages = [&] {
    return messagesOf([&](const std::string& slice) { return end.slices[slice]; });
  };
  from({{"type", "hello"}, {"pageId", "p1"}, {"locale", "en-US"}, {"sizeClass", "wide"}});
  from({{"type", "route"}, {"path", "/"}, {"query", json::object()}});
  ASSERT_TRUE(shown([&] { return end.slices["page.chat"].is_object(); }));

  from({{"type", "intent"}, {"page", "chat"}, {"name", "mode"}, {"args", {{"mode", "chat"}}}});
  from({{"type", "intent"}, {"page", "chat"}, {"name", "ask"}, {"args", {{"text", "How are sales?"}}}});
  ASSERT_TRUE(shown(
      [&] { return chatMessages().size() == 2 && end.slices["page.chat"]["composer"]["busy"] == false; }));
  const auto moved = std::find_if(end.others.begin(), end.others.end(),
                                  [](const json& m) { return m["type"] == "navigate"; });
  ASSERT_NE(moved, end.others.end());
  // Replaces "/" in the history, as the harness tests expect of the page itself.
  EXPECT_EQ((*moved)["replace"], true);
  const auto path = (*moved)["route"].get<std::string>();

  // The same page follows the move to the conversation's address.
  from({{"type", "route"}, {"path", path}, {"query", json::object()}});
  end.ackAll(*owned);
  runReady(io);
  EXPECT_EQ(chatMessages().size(), 2u);
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat/messages"), 0);

  // Dropped files come through the view's new request; one too large to hand over is named.
  from({{"type", "intent"}, {"page", "chat"}, {"name", "drop"}, {"args", {{"dropId", 3}}}});
  runReady(io);
  const auto asked = end.request("takeDroppedFiles");
  ASSERT_TRUE(asked.is_object());
  EXPECT_EQ(asked["args"], (json{{"dropId", 3}}));
  const auto id = asked["id"].get<std::uint64_t>();
  const auto csv = csvFile();
  // The bytes go in before the reply that lists the files, matched by request id and position.
  // Position 1 gets no bytes: it is the file above the limit, and its size alone tells the chat
  // what to say.
  owned->receiveFile(id, 0, csv.bytes);
  from({{"type", "reply"},
        {"id", id},
        {"value",
         {{{"name", "a.csv"}, {"type", "text/csv"}, {"size", csv.bytes.size()}},
          {{"name", "big.pdf"}, {"type", "application/pdf"}, {"size", 21u << 20}}}}});
  ASSERT_TRUE(shown([&] { return end.slices["page.chat"]["notice"] == "big.pdf is larger than 20 MB"; }));
  EXPECT_EQ(end.slices["page.chat"]["composer"]["staged"][0]["name"], "a.csv");
  EXPECT_EQ(end.slices["page.chat"]["composer"]["staged"].size(), 1u);

  // Another page takes the chat off the screen; coming back starts a fresh one.
  from({{"type", "route"}, {"path", "/data"}, {"query", json::object()}});
  // The chat keeps its drafts while another page is shown, as the import test further down checks
  // with typed words. This intent, sent while the Data page is on screen, is what empties the
  // composer and the notice.
  from({{"type", "intent"}, {"page", "chat"}, {"name", "newChat"}, {"args", json::object()}});
  from({{"type", "route"}, {"path", "/"}, {"query", json::object()}});
  ASSERT_TRUE(shown([&] { return chatMessages().empty(); }));
  EXPECT_EQ(end.slices["page.chat"]["composer"]["staged"], json::array());
  EXPECT_EQ(end.slices["page.chat"]["notice"], "");
}

// A file the view could not hand over (above 20 MB: its size and no bytes) reaches the chat from
// the Data page as the composer would take it: named in the notice, never as an empty file.
TEST_F(ChatWindowTest, AFileTooLargeForTheChatIsNamedWhenAnotherPageHandsItOver) {
  // Returns a reference, so each use sees the newest value without copying it. operator[] creates
  // a null entry for a slice that has not arrived, hence the is_object() checks before going
  // deeper.
  const auto chat = [&]() -> json& { return end.slices["page.chat"]; };
  const auto csv = csvFile();
  const json small = {{"name", "a.csv"}, {"type", "text/csv"}, {"size", csv.bytes.size()}};
  const json big = {{"name", "big.pdf"}, {"type", "application/pdf"}, {"size", 21u << 20}};
  from({{"type", "hello"}, {"pageId", "p1"}, {"locale", "en-US"}, {"sizeClass", "wide"}});
  std::uint64_t dropId = 0;
  // Drops `files` on the Data page and follows its move to the chat.
  const auto handOver = [&](const json& files) {
    from({{"type", "route"}, {"path", "/data"}, {"query", json::object()}});
    ASSERT_TRUE(shown([&] { return end.slices["page.data"].is_object(); }));
    // The second round would otherwise find the first round's file request and navigate message,
    // and go on before the page has acted. The new dropId likewise keeps the two drops apart.
    end.others.clear();
    from({{"type", "intent"}, {"page", "data"}, {"name", "drop"}, {"args", {{"dropId", ++dropId}}}});
    ASSERT_TRUE(shown([&] { return end.request("takeDroppedFiles").is_object(); }));
    const auto id = end.request("takeDroppedFiles")["id"].get<std::uint64_t>();
    // Bytes are sent for a.csv only, which stands first when it is present. big.pdf comes as a
    // name and a size.
    if (files[0]["name"] == "a.csv") owned->receiveFile(id, 0, csv.bytes);
    from({{"type", "reply"}, {"id", id}, {"value", files}});
    ASSERT_TRUE(shown([&] {
      return std::any_of(end.others.begin(), end.others.end(),
                         [](const json& m) { return m["type"] == "navigate"; });
    }));
    // The question in the address is what the chat would ask about the files. The second round
    // checks that it is not sent when no file is left to ask about.
    from({{"type", "route"}, {"path", "/"}, {"query", {{"q", "Summarise the drop"}}}});
  };

  handOver(json::array({small, big}));
  ASSERT_TRUE(shown([&] { return chat().is_object() && chat()["cards"]["importChoice"].is_object(); }));
  EXPECT_EQ(chat()["notice"], "big.pdf is larger than 20 MB");
  ASSERT_EQ(chat()["cards"]["importChoice"]["files"].size(), 1u);
  EXPECT_EQ(chat()["cards"]["importChoice"]["files"][0]["name"], "a.csv");

  // With nothing left to hand over, the chat neither opens the card nor asks about the file.
  from({{"type", "intent"}, {"page", "chat"}, {"name", "newChat"}, {"args", json::object()}});
  handOver(json::array({big}));
  ASSERT_TRUE(shown([&] { return chat()["notice"] == "big.pdf is larger than 20 MB"; }));
  // Lets anything the chat may have started run, so that the zero counts below have a meaning.
  runReady(io);
  EXPECT_TRUE(chat()["cards"]["importChoice"].is_null());
  EXPECT_EQ(end.slices["chat.messages"].value("messages", json::array()), json::array());
  EXPECT_EQ(sandbox->requestCount("/api/ai/chat"), 0);
  EXPECT_EQ(sandbox->requestCount("/api/conversation/evaluate"), 0);
}

TEST_F(ChatWindowTest, AnImportGoesOnWhileAnotherPageIsShownAndTheChatKeepsTheDrafts) {
  const auto chat = [&]() -> json& { return end.slices["page.chat"]; };
  std::string rows = "id,name\n";
  for (int row = 1; row <= 3; ++row) rows += std::to_string(row) + ",item " + std::to_string(row) + "\n";
  app->fileHandOff() = {ViewFile{.name = "kept.csv", .type = "text/csv", .bytes = rows, .size = rows.size()}};
  from({{"type", "hello"}, {"pageId", "p1"}, {"locale", "en-US"}, {"sizeClass", "wide"}});
  from({{"type", "route"}, {"path", "/"}, {"query", {{"intent", "data"}}}});
  // Also waits for the analytics choice, which the intent "data" in the address selects and which
  // sends the rows to the store whose limit is set below.
  ASSERT_TRUE(shown([&] {
    return chat().is_object() && chat()["cards"]["importChoice"].is_object() &&
           chat()["cards"]["importChoice"]["analytics"] == true;
  }));
  from({{"type", "intent"}, {"page", "chat"}, {"name", "input"}, {"args", {{"text", "half typed"}}}});

  // The second row waits out the rate limit while the user looks at the settings.
  const auto limited =
      sandbox->fetch({"POST",
                      "/__sandbox/rate-limit",
                      {{"Content-Type", "application/json"}},
                      json{{"collection", "integration_data"}, {"after", 1}, {"refused", 1}}.dump()});
  ASSERT_EQ(limited.status, 200) << limited.body;
  from({{"type", "intent"}, {"page", "chat"}, {"name", "import"}, {"args", json::object()}});
  const auto importing = [&] {
    const auto& slice = end.slices["chat.import"];
    // An empty text stands for no import in progress, which covers a slice that has not arrived
    // and one that is null again.
    return slice.is_object() ? slice.value("text", "") : "";
  };
  ASSERT_TRUE(shown([&] { return importing() == "Importing... 1 of 3 rows"; }));
  from({{"type", "route"}, {"path", "/settings"}, {"query", json::object()}});
  runReady(io);
  // The progress belongs to the window's import and not to the page on screen, so showing the
  // settings neither ends it nor removes the slice.
  EXPECT_EQ(importing(), "Importing... 1 of 3 rows");
  ASSERT_TRUE(shown([&] {
    // Past the rate-limit wait, timer by timer, never while a request is on its way (its own
    // time limit runs on the same clock).
    if (clock.limits() == 0 && clock.nextWakeIn() >= 0)
      clock.advance(std::chrono::milliseconds(clock.nextWakeIn()));
    return end.slices["chat.import"].is_null();
  }));

  const auto workspace = run(app->identity().lookupWorkspace()).value();
  const auto entries = run(readIntegrationsConfig(app->api(), workspace));
  ASSERT_FALSE(entries.empty());
  // The entry is named after kept.csv without its ending, and its status shows that the two later
  // rows were stored while the settings were on screen.
  EXPECT_EQ(entries[0]["name"], "kept");
  EXPECT_EQ(entries[0]["lastSyncStatus"], "success");

  // Back in the chat: the import's announcement, and what the user had typed.
  from({{"type", "route"}, {"path", "/"}, {"query", json::object()}});
  const auto chatMessages = [&] {
    return messagesOf([&](const std::string& slice) { return end.slices[slice]; });
  };
  // One message, the announcement of the import. The typed words were never sent, so they are
  // still in the composer and add nothing to the conversation.
  ASSERT_TRUE(shown([&] { return chatMessages().size() == 1; }));
  EXPECT_THAT(chatMessages()[0].value("html", ""), HasSubstr("3 of 3 rows"));
  EXPECT_EQ(chat()["composer"]["input"], "half typed");
  EXPECT_TRUE(chat()["cards"]["importChoice"].is_null());
}

TEST_F(ChatWebHostWindowTest, TheHumanCheckIsAskedOnceForTheLifeOfTheWindow) {
  const auto check = [&] { return end.slices["page.chat"]["composer"]["humanCheck"]; };
  from({{"type", "hello"}, {"pageId", "p1"}, {"locale", "en-US"}, {"sizeClass", "wide"}});
  from({{"type", "route"}, {"path", "/"}, {"query", json::object()}});
  ASSERT_TRUE(shown([&] { return check().is_object(); }));
  // Read from the slice and sent back with the token, as a real view would do, so the test does
  // not depend on the number.
  const auto generation = check()["generation"].get<std::uint64_t>();
  from({{"type", "intent"},
        {"page", "chat"},
        {"name", "humanCheck"},
        {"args", {{"generation", generation}, {"token", "passed"}}}});
  ASSERT_TRUE(shown([&] { return check().is_null(); }));

  // Each round leaves the chat and returns to it. The check was passed once at the start, and a
  // chat that forgot it would ask again after one of these pages.
  for (const auto* elsewhere : {"/settings", "/sessions", "/data"}) {
    from({{"type", "route"}, {"path", elsewhere}, {"query", json::object()}});
    from({{"type", "route"}, {"path", "/"}, {"query", json::object()}});
    end.ackAll(*owned);
    runReady(io);
    EXPECT_TRUE(check().is_null()) << elsewhere;
  }
}

TEST_F(ChatWebHostWindowTest, AnImportCutOffByAReloadSaysHowManyRowsItStored) {
  // The second row waits out the rate limit when the tab goes away.
  ASSERT_TRUE(importWaitingOnTheRateLimit("cut.csv"));

  // Destroying the window plays the part of the closed tab. The App and its session stay, so the
  // test can read what the import wrote at its end.
  owned.reset();
  const auto workspace = run(app->identity().lookupWorkspace()).value();
  const auto entry = [&]() -> IntegrationEntry {
    auto entries = run(readIntegrationsConfig(app->api(), workspace));
    return entries.empty() ? IntegrationEntry::object() : entries[0];
  };
  // While rows are still on their way the entry reads "Import did not finish". The wait ends when
  // the closing import has replaced that text with its count.
  ASSERT_TRUE(waitFor([&] { return entry().value("lastSyncMessage", "") != "Import did not finish"; }));
  EXPECT_EQ(entry()["name"], "cut");
  EXPECT_EQ(entry()["lastSyncStatus"], "error");
  // The first row was stored before the limit refused the second, which gives 1 of 3.
  EXPECT_EQ(entry()["lastSyncMessage"], "Import stopped: 1 of 3 rows stored");
}

TEST_F(ChatWindowTest, SigningOutDuringAnImportRecordsHowManyRowsItStored) {
  ASSERT_TRUE(importWaitingOnTheRateLimit("left.csv"));
  // Looked up while the session is still there. After signing out, the id kept here is what the
  // last part uses to read the configuration.
  const auto workspace = run(app->identity().lookupWorkspace()).value();

  from({{"type", "intent"}, {"page", "frame"}, {"name", "signOut"}, {"args", json::object()}});
  const auto signedOut = [&] {
    return std::any_of(end.others.begin(), end.others.end(),
                       [](const json& m) { return m["type"] == "navigate" && m["route"] == "/auth"; });
  };
  ASSERT_TRUE(shown([&] {
    // Moves the clock to the next timer, but not while a time limit is counted, since that would
    // make a request on its way time out. A negative nextWakeIn() is passed over, as there is then
    // no wait to skip.
    if (clock.limits() == 0 && clock.nextWakeIn() >= 0)
      clock.advance(std::chrono::milliseconds(clock.nextWakeIn()));
    return signedOut();
  }));

  // Read back under a new session: the entry says where the import stopped.
  signIn(*app);
  const auto entries = run(readIntegrationsConfig(app->api(), workspace));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0]["name"], "left");
  EXPECT_EQ(entries[0]["lastSyncStatus"], "error");
  EXPECT_EQ(entries[0]["lastSyncMessage"], "Import stopped: 1 of 3 rows stored");
}

}  // namespace
}  // namespace tavrel::test
