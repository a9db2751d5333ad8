#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/pages/chat/chat_page.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/page_harness.hpp"

namespace tavrel::test {

// The conversation's messages as the view holds them: the parts "chat.messages" counts, joined.
json messagesOf(const std::function<json(const std::string&)>& slice);

// The demo account's chat page on the sandbox, with its local storage in memory. The view is a
// PageHarness: the test reads the slices, sends intents and follows the page's moves.
class ChatFixture : public CoreFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new page on `path` (the previous one leaves the screen first).
  ChatPage& open(const std::string& path, std::map<std::string, std::string> query = {},
                 bool webHost = false);
  void intent(const std::string& name, json args = json::object()) { page->onIntent(name, args); }
  // Types `text` and presses Send.
  void submit(const std::string& text);
  // The same, then waits until the conversation holds `wantMessages` and nothing runs.
  void send(const std::string& text, std::size_t wantMessages);
  // Moves the page to where it navigated last, as the view does.
  void follow();
  bool waitFor(const std::function<bool()>& done) { return runUntil(io, done); }
  // Until the conversation holds `count` messages and nothing runs.
  bool waitForMessages(std::size_t count);

  const json& state() const { return view->slice("page.chat"); }
  const json& live() const { return view->slice("chat.live"); }
  json messages() const;
  // Each message as "user: {text}" or "assistant: {html}".
  std::vector<std::string> said() const;
  bool idle() const;

  // What the last agent call and decision-gate call received.
  json agentBody() const;
  json gateBody() const;

  static ViewFile csvFile(std::string name = "sales.csv");
  static ViewFile textFile(std::string name, std::string text);
  // Stages `files` as the attach button's file chooser does.
  void attach(std::vector<ViewFile> files);

  std::unique_ptr<PageHarness> view;
  std::unique_ptr<ChatPage> page;
  // Views of pages that left the screen: like a window, a view outlives its pages' last steps.
  std::vector<std::unique_ptr<PageHarness>> retired;
  std::size_t followed = 0;  // moves already followed
};

}  // namespace tavrel::test
