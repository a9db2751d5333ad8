/*
 * Opens conversations for the chat page and keeps it in step with the route. The constructor and
 * show() both go through openConversation(), which starts the loading, then readQuery(), which
 * acts on the address's question or handed-off files, then publishAll(). The order matters,
 * because readQuery() looks at loadingMessages_ to choose between sending now and waiting for
 * loadMessages(). Each coroutine checks its ticket after an await before it touches the page, and
 * the task group the ticket came from decides what makes it stale.
 */
#include "core/pages/chat/chat_page.hpp"

#include <algorithm>
#include <utility>

#include "core/base/white_space.hpp"
#include "core/chat/interaction/interaction_request.hpp"
#include "core/chat/staged_files.hpp"
#include "core/chat/suggested_prompts.hpp"
#include "core/page/attempt.hpp"
#include "core/services/data_source_listing.hpp"
#include "core/services/setting_documents.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kLoadFailed = "Could not load this conversation";

ChatMessage messageOf(LoadedMessage loaded) {
  ChatMessage message;
  message.role = std::move(loaded.role);
  message.content = std::move(loaded.content);
  message.sources = std::move(loaded.sources);
  message.richResponse = std::move(loaded.richResponse);
  message.interaction = std::move(loaded.interaction);
  message.usage = std::move(loaded.usage);
  message.elapsedMs = loaded.elapsedMs;
  return message;
}

// `usage.totalTokens` when it is a number, else 0.
double totalTokensOf(const json& usage) {
  const auto* tokens = firstPresent(usage, {"totalTokens"});
  return tokens && tokens->is_number() ? tokens->get<double>() : 0;
}

}  // namespace

ChatPage::ChatPage(PageContext& context, const Route& route)
    : context_(context),
      keeper_(context.windowTasks(), context.api(), context.conversationCache()),
      endpoints_(context.api(), context.identity(), context.account().databaseId()),
      humanCheck_(context, false),
      sessionVerified_(context.humanVerifiedInSession()),
      prompts_(suggestedPrompts({}, {})),
      tasks_(context.windowTasks()),
      openTasks_(context.windowTasks()),
      chatTasks_(context.windowTasks()),
      gateTasks_(context.windowTasks()),
      importCard_(context,
                  [this, ticket = tasks_.ticket()] {
                    // tasks_ is declared before importCard_, so the group already exists when this
                    // ticket is taken.
                    if (ticket.current()) publishPage();
                  }),
      secureForm_(context),
      ticker_(context.windowTasks(), context.clock(), [this] { publishLive(); }),
      call_(context, {.pageChanged = [this] { publishPage(); },
                      .liveChanged = [this] { publishLive(); },
                      .interactionRequired =
                          [this](json interaction) {
                            setPendingInteraction(std::move(interaction));
                            publishPage();
                          },
                      .completed = [this](const AgentCompletion& completion) { onCallCompleted(completion); },
                      .failed = [this](std::string_view message,
                                       std::string_view code) { onCallFailed(message, code); },
                      .returned = [this] { onCallReturned(); }}) {
  routeId_ = route.conversationId;
  // An empty id is treated as none, here and in show(), so both compare and open alike.
  if (routeId_ && routeId_->empty()) routeId_.reset();
  // Must come before readQuery(): it sets loadingMessages_, which decides whether a question in
  // the address is sent at once.
  openConversation(routeId_);
  tasks_.spawn(loadPreferences(tasks_.ticket()));
  readQuery(route);
  publishAll();
}

void ChatPage::show(const Route& route) {
  if (!std::exchange(onScreen_, true)) {
    // Back on screen: the page acts on the address's question and hand-off as on opening.
    notice_.clear();
    queryUsed_ = false;
  }
  auto id = route.conversationId;
  if (id && id->empty()) id.reset();
  // A move that keeps the id, such as one that only changes the query, does not load the messages
  // again.
  if (id != routeId_) {
    routeId_ = id;
    openConversation(std::move(id));
  }
  readQuery(route);
  publishAll();
}

Task<void> ChatPage::beforeSignOut() {
  co_await importCard_.stopAndRecord(context_.clock());
}

void ChatPage::hide() {
  onScreen_ = false;
  stop();
}

void ChatPage::openConversation(std::optional<std::string> id) {
  notice_.clear();
  // The id the page's own completion assigned names the conversation already on screen.
  const bool justAssigned = id && keeper_.conversationId() == id;
  openTasks_.restart();  // the messages of an earlier opening are no longer wanted
  auto read = keeper_.open(id);
  if (!justAssigned) setPendingInteraction(json());
  // A question still waiting for the previous conversation's messages must not be sent into this
  // one.
  questionAfterLoad_.reset();
  loadingMessages_ = id && !justAssigned;
  if (!id)
    clearMessages();
  else if (!justAssigned)
    openTasks_.spawn(loadMessages(openTasks_.ticket(), *id));
  // Runs in tasks_ rather than openTasks_, so a newer opening does not make its ticket stale; it
  // only publishes the page as it then stands.
  tasks_.spawn(afterStateRead(tasks_.ticket(), std::move(read)));
}

Task<void> ChatPage::afterStateRead(PageTasks::Ticket ticket, Task<void> read) {
  co_await std::move(read);
  if (ticket.current()) publishPage();
}

Task<void> ChatPage::loadMessages(PageTasks::Ticket ticket, std::string id) {
  auto loaded = co_await attempt(endpoints_.loadConversationMessages(std::move(id)));
  // A newer opening has restarted openTasks_, and loadingMessages_ now belongs to that one, so it
  // must not be cleared here.
  if (!ticket.current()) co_return;
  loadingMessages_ = false;
  if (!loaded) {
    notice_ = loaded.failureText(kLoadFailed);
    publishPage();
    // The question does not depend on the old messages, so it is sent even when they could not be
    // loaded.
    sendQuestionAfterLoad();
    co_return;
  }
  // The messages shown so far are cleared only now that the new ones have arrived.
  clearMessages();
  headerTokens_ = 0;
  for (auto& message : *loaded) {
    // Read before the next line moves message.usage away. Usages of 120, none and 80 tokens add up
    // to 200.
    headerTokens_ += totalTokensOf(message.usage);
    appendMessage(messageOf(std::move(message)));
  }
  // The interaction the last answer asked for is still open.
  const auto lastAnswer = std::find_if(messages_.rbegin(), messages_.rend(),
                                       [](const ChatMessage& m) { return m.role == "assistant"; });
  // Only the last assistant message counts: an interaction asked for by an earlier answer is no
  // longer pending once a later answer came without one.
  setPendingInteraction(lastAnswer != messages_.rend() && lastAnswer->interaction.is_object()
                            ? interactionRequestOf(lastAnswer->interaction)
                            : json());
  // A reopened conversation can be regenerated from its last question.
  const auto lastQuestion = std::find_if(messages_.rbegin(), messages_.rend(),
                                         [](const ChatMessage& m) { return m.role == "user"; });
  if (lastQuestion_.empty() && lastQuestion != messages_.rend()) lastQuestion_ = lastQuestion->content;
  publishAll();
  sendQuestionAfterLoad();
}

void ChatPage::sendQuestionAfterLoad() {
  // The exchange empties the member, so the question is sent at most once.
  if (auto question = std::exchange(questionAfterLoad_, std::nullopt))
    spawnSend({.text = std::move(*question)});
}

// Loads in steps and publishes twice: the mode as soon as it is known, the company name, sources
// and prompts at the end. The ticket is checked after each await because the page may be gone by
// then.
Task<void> ChatPage::loadPreferences(PageTasks::Ticket ticket) {
  const auto userId = co_await context_.identity().currentUserId();
  if (!ticket.current()) co_return;
  if (!userId.empty()) {
    SettingScope scope{.userId = userId};
    const auto preferences = co_await getSetting(context_.api(), "agent_preferences", std::move(scope));
    if (!ticket.current()) co_return;
    const auto mode = stringField(preferences, "defaultMode");
    // A mode the user chose meanwhile stands.
    if (!modeChosen_ && (mode == "agent" || mode == "chat")) {
      mode_ = *mode;
      publishAll();
    }
  }
  const auto organisation = co_await context_.identity().organisationIdOf();
  if (!ticket.current()) co_return;
  const auto listed = co_await listDataSources(context_.account(), context_.api(), context_.identity());
  if (!ticket.current()) co_return;
  std::string description;
  // Without an organisation the description stays empty and the prompts are built from the source
  // names alone.
  if (organisation) {
    SettingScope scope{.organisationId = *organisation};
    const auto workspace = co_await getSetting(context_.api(), "workspace_context", std::move(scope));
    if (!ticket.current()) co_return;
    companyName_ = stringField(workspace, "companyName").value_or("");
    description = stringField(workspace, "description").value_or("");
  }
  // Refilled after the last await, so a half-filled list is never published.
  sources_.clear();
  std::vector<std::string> names;
  for (const auto& source : listed) {
    sources_.push_back({source.name, source.structured});
    names.push_back(source.name);
  }
  prompts_ = suggestedPrompts(names, description);
  publishPage();
}

void ChatPage::readQuery(const Route& route) {
  // Set once a question or files were acted on; show() clears it when the chat comes back on
  // screen. A route with neither leaves it unset, so a later one can still bring a question.
  if (queryUsed_) return;
  // The exchange empties the window's hand-off, so the files are not taken a second time.
  auto given = std::exchange(context_.fileHandOff(), {});
  const auto q = route.query.find("q");
  const auto question = std::string(trimWhiteSpace(q == route.query.end() ? "" : q->second));
  const auto intent = route.query.find("intent");
  const bool knowledge = intent != route.query.end() && intent->second == "knowledge";
  // Files win over the question: it goes to the import card with them and is not sent on its own.
  if (!given.empty()) {
    // The question is about the files: with none that the chat could take, only the notice says why.
    queryUsed_ = true;
    std::vector<StagedFile> handedOff;
    if (auto refused = stageFiles(handedOff, std::move(given))) notice_ = std::move(*refused);
    if (!handedOff.empty()) {
      // Copied before the move below, so that both lastSend_ and the card hold the files.
      lastSend_.files = handedOff;
      importCard_.open(std::move(handedOff), question,
                       knowledge ? ImportIntent::Knowledge : ImportIntent::Data);
    }
    replaceAddress();
  } else if (!question.empty()) {
    queryUsed_ = true;
    clearInput();
    // For "/c/abc?q=hi" the question waits for the messages of abc; on "/" nothing is loading and
    // "hi" is sent at once.
    if (loadingMessages_)
      questionAfterLoad_ = question;
    else
      spawnSend({.text = question});
    replaceAddress();
  }
}

void ChatPage::replaceAddress() {
  // The new address carries no query, so the question or intent just used is gone from it.
  const auto& id = keeper_.conversationId();
  context_.navigate(id ? "/c/" + *id : "/", true);
}

// Does nothing when neither a call nor an evaluation runs, so hide() can call it without asking.
void ChatPage::stop() {
  if (call_.running()) {
    // What arrived before Stop stays as the answer.
    call_.cancel();
    // After cancel() the call reports nothing itself, so the page ends the send here with the code
    // for an abort.
    onCallFailed("", "ABORTED");
  } else if (evaluating_) {
    // The decision gate's answer is no longer awaited; the composer keeps the words.
    gateTasks_.restart();
    evaluating_ = false;
    clearSendStart();
    publishAll();
  }
}

void ChatPage::startNewChat() {
  chatTasks_.restart();  // what the old chat still reports does not go into the new one
  gateTasks_.restart();
  evaluating_ = false;
  // The stopped call of the old chat reports nothing into the new one.
  call_.cancel();
  // cancel() alone leaves running_ and the bubble as they were; finish() resets both.
  call_.finish();
  clearMessages();
  files_.clear();
  clearInput();
  notice_.clear();
  lastQuestion_.clear();
  lastSend_.files.clear();
  // A running import goes on in the new chat and announces its end there.
  if (!importCard_.busy()) importCard_.close();
  headerTokens_ = 0;
  setPendingInteraction(json());
  keeper_.startNewChat();
  clearSendStart();
  publishAll();
  // Navigates last, so that a show() that follows finds the chat already emptied.
  context_.navigate("/");
}

}  // namespace tavrel
