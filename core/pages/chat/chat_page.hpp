#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/agent_stream.hpp"
#include "core/chat/answer/message_slices.hpp"
#include "core/chat/answer/streaming_bubble.hpp"
#include "core/chat/answer/working_row_view.hpp"
#include "core/chat/conversation_endpoints.hpp"
#include "core/chat/conversation_state_keeper.hpp"
#include "core/chat/decision_gate.hpp"
#include "core/chat/elapsed_ticker.hpp"
#include "core/chat/files/attachment_descriptor.hpp"
#include "core/chat/files/imported_dataset.hpp"
#include "core/chat/files/staged_file.hpp"
#include "core/chat/import/chat_message.hpp"
#include "core/chat/import/import_choice_card.hpp"
#include "core/chat/interaction/secure_integration_form.hpp"
#include "core/page/human_check.hpp"
#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/page/route.hpp"
#include "core/pages/chat/agent_call.hpp"
#include "core/pages/chat/chat_page_view.hpp"
#include "core/pages/chat/conversation_files.hpp"
#include "core/pages/chat/send_plan.hpp"

namespace tavrel {

// The chat workspace on "/", "/ask" and "/c/:id". One instance serves all three routes and is
// told every move between them (show). It publishes "page.chat", "chat.messages" and
// "chat.live" (web/src/pages/chat/ChatStates.ts) and takes the intents listed there.
// chat_page.cpp opens conversations and follows the routes, chat_page_intents.cpp holds the
// intent table, chat_page_send.cpp the sends and the agent call's outcome, chat_page_publish.cpp
// gathers what is shown and publishes it, and chat_page_view.cpp builds the page slice from that.
class ChatPage final : public PageModel {
 public:
  ChatPage(PageContext& context, const Route& route);
  ~ChatPage() override = default;
  ChatPage(const ChatPage&) = delete;
  ChatPage& operator=(const ChatPage&) = delete;

  // The route moved between the chat's routes: a new conversation id, a new query; or the chat
  // comes back on screen.
  void show(const Route& route) override;
  // Another page of the window is shown. What the user had (the conversation, the composer's
  // text, the staged files, the human check, a running import) stays; a running answer stops as
  // Stop stops it.
  void hide() override;
  // A running import stops and records how many rows it stored while the session still holds.
  Task<void> beforeSignOut() override;
  void onIntent(std::string_view name, const json& args) override;

 private:
  using Intent = void (ChatPage::*)(const json& args);
  struct IntentEntry {
    std::string_view name;
    Intent handle;
  };
  static const IntentEntry kIntents[];

  // Opening (chat_page.cpp).
  void openConversation(std::optional<std::string> id);
  Task<void> afterStateRead(PageTasks::Ticket ticket, Task<void> read);
  Task<void> loadMessages(PageTasks::Ticket ticket, std::string id);
  Task<void> loadPreferences(PageTasks::Ticket ticket);
  // The `q` question and the handed-off files, acted on once.
  void readQuery(const Route& route);
  void sendQuestionAfterLoad();
  void replaceAddress();
  void stop();
  void startNewChat();

  // Intents (chat_page_intents.cpp).
  void onInput(const json& args);
  void onSend(const json& args);
  void onAsk(const json& args);
  void onStop(const json& args);
  void onAttach(const json& args);
  void onDrop(const json& args);
  void onRemoveStaged(const json& args);
  void onMode(const json& args);
  void onNewChat(const json& args);
  void onRegenerate(const json& args);
  void onDismissNotice(const json& args);
  void onCopy(const json& args);
  void onOpenPortal(const json& args);
  void onHumanCheck(const json& args);
  void onDecide(const json& args);
  void onDismissDecision(const json& args);
  void onInteractionOption(const json& args);
  void onSaveIntegration(const json& args);
  void onImportToggle(const json& args);
  void onImportRemoveFile(const json& args);
  void onImport(const json& args);
  void onAskWithoutSaving(const json& args);
  void onImportCancel(const json& args);
  Task<void> attach(PageTasks::Ticket ticket);
  Task<void> takeDrop(PageTasks::Ticket ticket, std::uint64_t dropId);
  void stage(std::vector<ViewFile> files);
  Task<void> writeMode(PageTasks::Ticket ticket, std::string mode);
  // A request the view may refuse without the page noticing (clipboard, new window, storage).
  Task<void> askViewQuietly(std::string kind, json args);

  // Sends (chat_page_send.cpp).
  void spawnSend(SendOptions options);
  Task<void> sendMessage(PageTasks::Ticket ticket, SendOptions options);
  void startAgentCall(SendPlan plan);
  void onCallCompleted(const AgentCompletion& completion);
  void onCallFailed(std::string_view message, std::string_view code);
  void onCallReturned();
  // Ends the send at most once: the final message, if any, joins the conversation.
  void finish(std::optional<ChatMessage> message);
  Task<void> answerDecision(PageTasks::Ticket ticket, std::string option, std::string label);
  Task<void> runImport(PageTasks::Ticket ticket);
  Task<void> saveIntegration(PageTasks::Ticket ticket, json values);
  void setPendingInteraction(json interaction);
  bool verified() const;
  bool busy() const { return call_.running() || call_.thinking(); }
  void setSendStart();
  void clearSendStart();
  void clearInput();
  void appendMessage(ChatMessage message);
  void clearMessages();

  // Publishing (chat_page_publish.cpp); the page slice is built by chatPageView.
  ChatPageShown shown() const;
  void publishPage();
  void publishMessages();
  void publishLive();
  void publishAll();

  PageContext& context_;
  ConversationStateKeeper keeper_;
  ConversationEndpoints endpoints_;
  HumanCheck humanCheck_;
  bool sessionVerified_;
  bool humanVerified_ = false;
  std::optional<std::string> routeId_;
  bool onScreen_ = true;

  std::vector<ChatMessage> messages_;
  MessageSlices messageSlices_;  // their views, as published
  std::string input_;
  std::uint64_t inputRevision_ = 0;
  ConversationFiles files_;
  std::string mode_ = "agent";
  bool modeChosen_ = false;
  json pendingInteraction_;
  LastSend lastSend_;
  std::string lastQuestion_;

  bool evaluating_ = false;
  std::optional<std::int64_t> sendStartMs_;
  double headerTokens_ = 0;
  std::string notice_;

  std::string companyName_;
  std::vector<std::string> prompts_;
  std::vector<SourceEntry> sources_;
  bool queryUsed_ = false;
  bool loadingMessages_ = false;  // of the conversation opened last
  // The address's question, sent once the opened conversation's messages are on screen, so that
  // their arrival does not replace it.
  std::optional<std::string> questionAfterLoad_;

  PageTasks tasks_;
  PageTasks openTasks_;  // the loading of the conversation on screen; a newer opening restarts it
  PageTasks chatTasks_;  // what belongs to the chat on screen; New Chat restarts it
  PageTasks gateTasks_;  // the decision gate's wait; each evaluation, Stop and New Chat restart it
  PageTasks readTasks_;  // a send's wait for its files' readings; Stop and New Chat cancel it
  ImportChoiceCard importCard_;
  SecureIntegrationForm secureForm_;
  ElapsedTicker ticker_;
  AgentCall call_;
};

}  // namespace tavrel
