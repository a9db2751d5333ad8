/*
 * Gives chat tests a signed-in App on the sandbox and one ChatPage at a time, bound to a
 * PageHarness view. Tests push intents in through the page and read its JSON slices back from the
 * view; the waiting helpers run the shared io loop until a condition holds. open() has to come
 * before any intent or slice read, because SetUp creates neither page nor view.
 */
#include "tests/integration/chat_fixture.hpp"

#include "core/pages/routes.hpp"

namespace tavrel::test {

void ChatFixture::SetUp() {
  CoreFixture::SetUp();
  sandbox->resetAgent();
  // The page's conversation cache lives in this App's own storage, never in the user's.
  app = std::make_unique<App>(io, sandboxConfig(), credentials, clock, ":memory:");
  signIn(*app);
}

void ChatFixture::TearDown() {
  page.reset();
  runReady(io);  // what the page left behind ends before its view and the App go
}

ChatPage& ChatFixture::open(const std::string& path, std::map<std::string, std::string> query, bool webHost) {
  page.reset();
  if (view) retired.push_back(std::move(view));
  view = std::make_unique<PageHarness>(*app, webHost);
  // The count belongs to one view's list of moves. After two moves on the old view a stale 2 would
  // make follow() reject the new view's first move, since 2 < 1 is false.
  followed = 0;
  page = std::make_unique<ChatPage>(*view, resolveRoute(path, std::move(query)));
  return *page;
}

void ChatFixture::submit(const std::string& text) {
  intent("input", {{"text", text}});
  intent("send");
}

void ChatFixture::send(const std::string& text, std::size_t wantMessages) {
  submit(text);
  EXPECT_TRUE(waitForMessages(wantMessages)) << "no answer to: " << text;
}

void ChatFixture::follow() {
  ASSERT_LT(followed, view->moves.size()) << "the page did not move";
  // Moves made since the last call are taken together: the newest route is shown and the ones
  // before it count as followed.
  followed = view->moves.size();
  page->show(resolveRoute(view->moves.back().first));
}

json messagesOf(const std::function<json(const std::string&)>& slice) {
  json messages = json::array();
  const auto header = slice("chat.messages");
  const auto parts = header.is_object() ? header.value("parts", 0) : 0;
  for (int part = 0; part < parts; ++part) {
    const auto value = slice("chat.messages." + std::to_string(part));
    if (value.is_object())
      for (const auto& message : value.value("messages", json::array())) messages.push_back(message);
  }
  return messages;
}

bool ChatFixture::waitForMessages(std::size_t count) {
  // The count must match exactly, so a conversation that overshoots runs into the wait's failure
  // instead of passing.
  return waitFor([&] { return messages().size() == count && idle(); });
}

json ChatFixture::messages() const {
  return messagesOf([&](const std::string& slice) { return view->slice(slice); });
}

std::vector<std::string> ChatFixture::said() const {
  std::vector<std::string> lines;
  for (const auto& message : messages())
    lines.push_back(message["role"] == "user" ? "user: " + message.value("text", "")
                                              : "assistant: " + message.value("html", ""));
  return lines;
}

bool ChatFixture::idle() const {
  const auto& composer = state()["composer"];
  return composer.is_object() && composer["busy"] == false && live()["working"].is_null();
}

json ChatFixture::agentBody() const {
  return parseJson(sandbox->lastAgentBody("/api/ai/chat")).value_or(json());
}

json ChatFixture::gateBody() const {
  return parseJson(sandbox->lastAgentBody("/api/conversation/evaluate")).value_or(json());
}

ViewFile ChatFixture::csvFile(std::string name) {
  std::string bytes = "region,amount\nNorth,120\nSouth,80\nNorth,40\n";
  // Read before the move: the braces evaluate left to right, so bytes.size() in the last place
  // would ask a moved-from string.
  const auto size = bytes.size();
  return {std::move(name), "text/csv", std::move(bytes), size};
}

ViewFile ChatFixture::textFile(std::string name, std::string text) {
  const auto size = text.size();
  return {std::move(name), "text/plain", std::move(text), size};
}

void ChatFixture::attach(std::vector<ViewFile> files) {
  view->chosen = std::move(files);
  intent("attach");
  EXPECT_TRUE(waitFor([&] { return view->chosen.empty(); }));
  runReady(io);
}

}  // namespace tavrel::test
