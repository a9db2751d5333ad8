#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/agent_stream.hpp"
#include "core/chat/answer/streaming_bubble.hpp"
#include "core/chat/answer/working_row_view.hpp"
#include "core/chat/chat_message.hpp"
#include "core/chat/conversation_endpoints.hpp"
#include "core/chat/conversation_state_keeper.hpp"
#include "core/chat/decision_gate.hpp"
#include "core/chat/elapsed_ticker.hpp"
#include "core/chat/import/import_choice_card.hpp"
#include "core/chat/interaction/secure_integration_form.hpp"
#include "core/chat/profile/attachment_descriptor.hpp"
#include "core/chat/profile/imported_dataset.hpp"
#include "core/chat/profile/staged_file.hpp"
#include "core/page/human_check.hpp"
#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/routes.hpp"

namespace tavrel {

// The chat workspace on "/", "/ask" and "/c/:id". One instance serves all three routes and is
// told every move between them (show). It publishes "page.chat", "chat.messages" and
// "chat.live" (web/src/chat/ChatStates.ts) and takes the intents listed there.
class ChatPage final : public PageModel {
 public:
  ChatPage(PageContext& context, const Route& route);
  ~ChatPage() override;
  ChatPage(const ChatPage&) = delete;
  ChatPage& operator=(const ChatPage&) = delete;

  // The route moved between the chat's routes: a new conversation id, a new query; or the chat
  // comes back on screen.
  void show(const Route& route) override;
  // Another page of the window is shown. What the user had (the conversation, the composer's
  // text, the staged files, the human check, a running import) stays; a running answer stops as
  // Stop stops it.
  void hide() override;
  void onIntent(std::string_view name, const json& args) override;

 private:
  // The ways of asking: the composer and every plain question, Regenerate, a send that skips
  // the decision gate (an interaction option, a decision's execution, the follow-ups of an
  // import and of a secure setup), and "Ask about it without saving".
  enum class SendKind { Plain, Regenerate, SkipGate, AskOnly };
  struct SendOptions {
    SendKind kind = SendKind::Plain;
    std::optional<std::string> text;  // a plain send without one sends the composer's text
    std::optional<std::vector<StagedFile>> files;
    std::optional<bool> uploadAllowed;
    std::optional<std::string> context;
    std::optional<std::string> userWords;  // what the user's message shows instead of the text
  };
  // What Regenerate sends again.
  struct LastSend {
    std::vector<StagedFile> files;
    bool uploadAllowed = false;
    std::string context;
  };
  // The agent call of a send, from its start until the send finishes.
  struct ActiveCall {
    std::uint64_t id = 0;
    std::string answer;     // the text so far
    std::string startedId;  // the conversation the service said it started for this answer
  };

  // Opening the page and every change of the route's conversation id.
  void openConversation(std::optional<std::string> id);
  Task<void> afterStateRead(PageTasks::Ticket ticket, Task<void> read);
  Task<void> loadMessages(PageTasks::Ticket ticket, unsigned generation, std::string id);
  Task<void> loadPreferences(PageTasks::Ticket ticket);
  // The `q` question and the handed-off files, acted on once.
  void readQuery(const Route& route);
  void sendQuestionAfterLoad();
  void replaceAddress();

  void spawnSend(SendOptions options);
  Task<void> sendMessage(PageTasks::Ticket ticket, SendOptions options);
  void startAgentCall(std::string question, std::string context, bool temporary,
                      const std::vector<StagedFile>& uploads);
  Task<void> runAgentCall(std::uint64_t callId, AgentRequest request);
  StreamCallbacks callbacksFor(std::uint64_t callId);
  void onToken(std::string_view text);
  void onComplete(const AgentCompletion& completion);
  void onError(std::string_view message, std::string_view code);
  void onCallReturned(std::uint64_t callId);
  // Ends the send at most once: the final message, if any, joins the conversation.
  void finish(std::optional<ChatMessage> message);
  void stop();
  void startNewChat();

  Task<void> answerDecision(PageTasks::Ticket ticket, std::string option, std::string label);
  Task<void> runImport(PageTasks::Ticket ticket);
  void askWithoutSaving();
  Task<void> saveIntegration(PageTasks::Ticket ticket, json values);
  void setPendingInteraction(json interaction);

  Task<void> attach(PageTasks::Ticket ticket);
  Task<void> takeDrop(PageTasks::Ticket ticket, std::uint64_t dropId);
  void stage(std::vector<ViewFile> files);
  void chooseMode(const std::string& mode);
  Task<void> writeMode(PageTasks::Ticket ticket, std::string mode);
  void onHumanCheck(const json& args);
  // A request the view may refuse without the page noticing (clipboard, new window, storage).
  Task<void> askViewQuietly(std::string kind, json args);

  // The imported datasets not yet described to the agent, now described.
  std::string untoldImportedContext();
  void remember(const std::vector<StagedFile>& files, std::vector<AttachmentDescriptor> descriptors);
  void forgetRemembered();
  bool verified() const;
  bool busy() const { return active_.has_value() || thinking_; }
  void setSendStart();
  void clearSendStart();
  void clearInput();
  void appendMessage(ChatMessage message);
  void clearMessages();

  json pageState() const;
  void publishPage();
  void publishMessages();
  void publishLive();
  // The streaming bubble starts afresh; the slices of its blocks are retired.
  void resetBubble();
  // Redraws the live area once the current burst of stream events has been handled.
  void scheduleLive();
  void publishAll();

  PageContext& context_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once leaving the screen
  ConversationStateKeeper keeper_;
  ConversationEndpoints endpoints_;
  HumanCheck humanCheck_;
  bool sessionVerified_;
  bool humanVerified_ = false;
  std::optional<std::string> routeId_;
  unsigned openGeneration_ = 0;
  bool loadingMessages_ = false;  // of the conversation opened last
  // The address's question, sent once the opened conversation's messages are on screen, so that
  // their arrival does not replace it.
  std::optional<std::string> questionAfterLoad_;
  std::uint64_t chatGeneration_ = 0;  // raised by New Chat: answers for the old chat are dropped
  std::uint64_t evaluation_ = 0;      // raised by each evaluation, Stop and New Chat
  bool onScreen_ = true;

  std::vector<ChatMessage> messages_;
  json messageViews_ = json::array();
  std::string input_;
  std::uint64_t inputRevision_ = 0;
  std::vector<StagedFile> staged_;
  std::string mode_ = "agent";
  bool modeChosen_ = false;
  json pendingInteraction_;
  std::vector<ImportedDataset> importedDatasets_;
  std::set<std::string> toldDatasets_;
  std::vector<StagedFile> rememberedFiles_;
  std::vector<AttachmentDescriptor> rememberedDescriptors_;
  LastSend lastSend_;
  std::string lastQuestion_;

  bool evaluating_ = false;
  bool thinking_ = false;
  WorkingRow progress_;  // plan, tool progress, findings and running tools of the last call
  std::optional<ActiveCall> active_;
  std::uint64_t nextCallId_ = 0;
  bool liveScheduled_ = false;
  StreamingBubble bubble_;
  std::optional<std::int64_t> sendStartMs_;
  double headerTokens_ = 0;
  std::string notice_;

  std::string companyName_;
  std::vector<std::string> prompts_;
  std::vector<SourceEntry> sources_;
  bool queryUsed_ = false;

  ImportChoiceCard importCard_;
  SecureIntegrationForm secureForm_;
  ElapsedTicker ticker_;
  PageTasks tasks_;
  PageTasks callTasks_;  // the agent call; Stop and New Chat cancel it
};

}  // namespace tavrel
