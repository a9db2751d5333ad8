#include "core/pages/chat/chat_page.hpp"

#include <algorithm>
#include <utility>

#include "core/base/number_text.hpp"
#include "core/chat/agent_stream.hpp"
#include "core/chat/answer/message_view.hpp"
#include "core/chat/chat_hints.hpp"
#include "core/chat/csv/white_space.hpp"
#include "core/chat/interaction/interaction_request.hpp"
#include "core/chat/profile/attachment_context.hpp"
#include "core/chat/send_words.hpp"
#include "core/chat/staged_files.hpp"
#include "core/chat/stream/answer_text.hpp"
#include "core/chat/suggested_prompts.hpp"
#include "core/services/data_source_listing.hpp"
#include "core/services/setting_documents.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kHumanVerifiedKey = "tavrel_human_verified";
constexpr std::string_view kEmptyLine =
    "Ask me to analyse data, create reports, or take actions. Drag & drop a file anywhere on this page to "
    "attach it.";
constexpr std::string_view kNoAnswer = "I couldn't produce a complete response. Please try again.";
constexpr std::string_view kInspectFiles =
    "Inspect the attached file(s). Do not save or import them; just tell me what they contain.";
constexpr std::string_view kHelpQuestion = "What would you like me to help you with?";
constexpr std::string_view kAnalyseOnly =
    "Analyse the attached file(s) only. Do not save or import them; summarise what they contain and what "
    "stands out.";
constexpr std::string_view kDecisionUnavailable =
    "The decision service is unavailable right now. Please try again.";
constexpr std::string_view kCancelled = "Cancelled — nothing was saved or changed.";
constexpr std::string_view kStopped = "Stopped.";
constexpr std::string_view kLoadFailed = "Could not load this conversation";
constexpr std::size_t kMaxFindings = 5;

bool living(const std::weak_ptr<bool>& alive) {
  const auto flag = alive.lock();
  return flag && *flag;
}

ChatMessage messageOf(std::string role, std::string content, bool error = false) {
  ChatMessage message;
  message.role = std::move(role);
  message.content = std::move(content);
  message.error = error;
  return message;
}

ChatMessage messageOf(LoadedMessage loaded) {
  ChatMessage message = messageOf(std::move(loaded.role), std::move(loaded.content));
  message.sources = std::move(loaded.sources);
  message.richResponse = std::move(loaded.richResponse);
  message.interaction = std::move(loaded.interaction);
  message.usage = std::move(loaded.usage);
  message.elapsedMs = loaded.elapsedMs;
  return message;
}

std::string namesOf(const std::vector<StagedFile>& files) {
  std::string names;
  for (const auto& file : files) names += (names.empty() ? "" : ", ") + file.name;
  return names;
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Two parts of a context, one blank line between them, empty parts left out.
std::string joinedContext(std::string first, const std::string& second) {
  if (first.empty()) return second;
  if (!second.empty()) first += "\n\n" + second;
  return first;
}

// `usage.totalTokens` when it is a number, else 0.
double totalTokensOf(const json& usage) {
  const auto* tokens = firstPresent(usage, {"totalTokens"});
  return tokens && tokens->is_number() ? tokens->get<double>() : 0;
}

std::vector<AgentFile> agentFilesOf(const std::vector<StagedFile>& files) {
  std::vector<AgentFile> agentFiles;
  for (const auto& file : files) agentFiles.push_back({file.name, file.mimeType, file.content});
  return agentFiles;
}

const StagedFile* findByName(const std::vector<StagedFile>& files, const std::string& name) {
  const auto it =
      std::find_if(files.begin(), files.end(), [&](const StagedFile& f) { return f.name == name; });
  return it == files.end() ? nullptr : &*it;
}

// A whole number of 0 or more in the intent's args.
std::optional<std::uint64_t> countArg(const json& args, std::string_view name) {
  const auto value = args.find(name);
  if (value == args.end() || !value->is_number_integer() || value->get<std::int64_t>() < 0)
    return std::nullopt;
  return value->get<std::uint64_t>();
}

}  // namespace

ChatPage::ChatPage(PageContext& context, const Route& route)
    : context_(context),
      keeper_(context.windowTasks(), context.api(), context.conversationCache()),
      endpoints_(context.api(), context.identity(), context.account().databaseId()),
      humanCheck_(context, false),
      sessionVerified_(context.humanVerifiedInSession()),
      prompts_(suggestedPrompts({}, {})),
      importCard_(context,
                  [this, alive = std::weak_ptr<bool>(alive_)] {
                    if (living(alive)) publishPage();
                  }),
      secureForm_(context),
      ticker_(context.executor(), context.clock(), [this] { publishLive(); }),
      tasks_(context.windowTasks()),
      callTasks_(context.windowTasks()) {
  routeId_ = route.conversationId;
  if (routeId_ && routeId_->empty()) routeId_.reset();
  openConversation(routeId_);
  tasks_.spawn(loadPreferences(tasks_.ticket()));
  readQuery(route);
  publishAll();
}

ChatPage::~ChatPage() {
  *alive_ = false;
  // Leaving the screen stops the answer (callTasks_ goes); what it still reports is dropped.
  resetBubble();  // the next page's blocks reuse the names
}

void ChatPage::show(const Route& route) {
  if (!std::exchange(onScreen_, true)) {
    // Back on screen: the page acts on the address's question and hand-off as on opening.
    notice_.clear();
    queryUsed_ = false;
  }
  auto id = route.conversationId;
  if (id && id->empty()) id.reset();
  if (id != routeId_) {
    routeId_ = id;
    openConversation(std::move(id));
  }
  readQuery(route);
  publishAll();
}

void ChatPage::hide() {
  onScreen_ = false;
  stop();
}

void ChatPage::onIntent(std::string_view name, const json& args) {
  const auto text = stringField(args, "text").value_or("");
  if (name == "input") {
    input_ = text;
    publishPage();
  } else if (name == "send") {
    spawnSend({});
  } else if (name == "ask") {
    spawnSend({.text = text});
  } else if (name == "stop") {
    stop();
  } else if (name == "attach") {
    tasks_.spawn(attach(tasks_.ticket()));
  } else if (name == "drop") {
    if (const auto id = countArg(args, "dropId")) tasks_.spawn(takeDrop(tasks_.ticket(), *id));
  } else if (name == "removeStaged") {
    if (const auto index = countArg(args, "index"); index && *index < staged_.size()) {
      staged_.erase(staged_.begin() + static_cast<std::ptrdiff_t>(*index));
      publishPage();
    }
  } else if (name == "mode") {
    chooseMode(stringField(args, "mode").value_or(""));
  } else if (name == "newChat") {
    startNewChat();
  } else if (name == "regenerate") {
    spawnSend({.kind = SendKind::Regenerate});
  } else if (name == "dismissNotice") {
    notice_.clear();
    publishPage();
  } else if (name == "copy") {
    if (const auto index = countArg(args, "index"); index && *index < messages_.size())
      tasks_.spawn(askViewQuietly("clipboard", json{{"text", messages_[*index].content}}));
  } else if (name == "openPortal") {
    tasks_.spawn(askViewQuietly("openWindow", json{{"url", portalPageUrl(context_.pageConfig(), "/ai")}}));
  } else if (name == "humanCheck") {
    onHumanCheck(args);
  } else if (name == "decide") {
    auto option = std::string(trimWhiteSpace(stringField(args, "id").value_or("")));
    auto label = stringField(args, "label").value_or(option);
    if (!option.empty()) tasks_.spawn(answerDecision(tasks_.ticket(), std::move(option), std::move(label)));
  } else if (name == "dismissDecision") {
    keeper_.dismissDecision();
    publishPage();
  } else if (name == "interactionOption") {
    if (!isBlank(text)) spawnSend({.kind = SendKind::SkipGate, .text = text});
  } else if (name == "saveIntegration") {
    if (!isSecureSetup(pendingInteraction_) || secureForm_.saving()) return;
    const auto values = args.find("values");
    tasks_.spawn(saveIntegration(tasks_.ticket(),
                                 values != args.end() && values->is_object() ? *values : json::object()));
    // The save starts first (it runs until its first request), so its spinner shows now.
    asio::post(context_.executor(), [this, alive = std::weak_ptr<bool>(alive_)] {
      if (living(alive)) publishPage();
    });
  } else if (name == "importToggle") {
    const auto value = args.find("value");
    if (value != args.end() && value->is_boolean()) {
      importCard_.toggle(stringField(args, "choice").value_or(""), value->get<bool>());
      publishPage();
    }
  } else if (name == "importRemoveFile") {
    if (const auto index = countArg(args, "index")) {
      importCard_.removeFile(*index);
      publishPage();
    }
  } else if (name == "import") {
    if (importCard_.isOpen() && !importCard_.busy()) tasks_.spawn(runImport(tasks_.ticket()));
  } else if (name == "askWithoutSaving") {
    askWithoutSaving();
  } else if (name == "importCancel") {
    importCard_.cancel();
    publishPage();
  }
}

void ChatPage::openConversation(std::optional<std::string> id) {
  notice_.clear();
  // The id the page's own completion assigned names the conversation already on screen.
  const bool justAssigned = id && keeper_.conversationId() == id;
  const auto generation = ++openGeneration_;
  auto read = keeper_.open(id);
  if (!justAssigned) setPendingInteraction(json());
  questionAfterLoad_.reset();
  loadingMessages_ = id && !justAssigned;
  if (!id)
    clearMessages();
  else if (!justAssigned)
    tasks_.spawn(loadMessages(tasks_.ticket(), generation, *id));
  tasks_.spawn(afterStateRead(tasks_.ticket(), std::move(read)));
}

Task<void> ChatPage::afterStateRead(PageTasks::Ticket ticket, Task<void> read) {
  co_await std::move(read);
  if (ticket.current()) publishPage();
}

Task<void> ChatPage::loadMessages(PageTasks::Ticket ticket, unsigned generation, std::string id) {
  std::vector<LoadedMessage> loaded;
  std::optional<std::string> failure;
  try {
    loaded = co_await endpoints_.loadConversationMessages(std::move(id));
  } catch (const std::exception& e) {
    failure = *e.what() ? e.what() : std::string(kLoadFailed);
  }
  if (!ticket.current() || generation != openGeneration_) co_return;
  loadingMessages_ = false;
  if (failure) {
    notice_ = *failure;
    publishPage();
    sendQuestionAfterLoad();
    co_return;
  }
  clearMessages();
  headerTokens_ = 0;
  for (auto& message : loaded) {
    headerTokens_ += totalTokensOf(message.usage);
    appendMessage(messageOf(std::move(message)));
  }
  // The interaction the last answer asked for is still open.
  const auto lastAnswer = std::find_if(messages_.rbegin(), messages_.rend(),
                                       [](const ChatMessage& m) { return m.role == "assistant"; });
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
  if (auto question = std::exchange(questionAfterLoad_, std::nullopt))
    spawnSend({.text = std::move(*question)});
}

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
  if (organisation) {
    SettingScope scope{.organisationId = *organisation};
    const auto workspace = co_await getSetting(context_.api(), "workspace_context", std::move(scope));
    if (!ticket.current()) co_return;
    companyName_ = stringField(workspace, "companyName").value_or("");
    description = stringField(workspace, "description").value_or("");
  }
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
  if (queryUsed_) return;
  auto handedOff = std::exchange(context_.fileHandOff(), {});
  const auto q = route.query.find("q");
  const auto question = std::string(trimWhiteSpace(q == route.query.end() ? "" : q->second));
  const auto intent = route.query.find("intent");
  const bool knowledge = intent != route.query.end() && intent->second == "knowledge";
  if (!handedOff.empty()) {
    queryUsed_ = true;
    lastSend_.files = handedOff;
    importCard_.open(std::move(handedOff), question,
                     knowledge ? ImportIntent::Knowledge : ImportIntent::Data);
    replaceAddress();
  } else if (!question.empty()) {
    queryUsed_ = true;
    clearInput();
    if (loadingMessages_)
      questionAfterLoad_ = question;
    else
      spawnSend({.text = question});
    replaceAddress();
  }
}

void ChatPage::replaceAddress() {
  const auto& id = keeper_.conversationId();
  context_.navigate(id ? "/c/" + *id : "/", true);
}

void ChatPage::spawnSend(SendOptions options) {
  tasks_.spawn(sendMessage(tasks_.ticket(), std::move(options)));
}

Task<void> ChatPage::sendMessage(PageTasks::Ticket ticket, SendOptions options) {
  const bool regenerate = options.kind == SendKind::Regenerate;
  const bool plain = options.kind == SendKind::Plain;
  const bool askOnly = options.kind == SendKind::AskOnly;
  const auto words = std::string(trimWhiteSpace(options.text ? *options.text : input_));
  auto text = words;
  auto files = regenerate ? lastSend_.files : options.files ? std::move(*options.files) : staged_;
  if (active_ || evaluating_ || !verified()) co_return;
  if (regenerate ? lastQuestion_.empty() : text.empty() && files.empty()) co_return;
  setSendStart();
  bool uploadAllowed =
      regenerate ? lastSend_.uploadAllowed : options.uploadAllowed.value_or(wantsSaving(text)) && !askOnly;

  std::optional<GateResult> result;
  if (plain && (!files.empty() || keeper_.pendingDecision().is_object() || !rememberedFiles_.empty() ||
                (mode_ == "agent" && hasActionWord(text)))) {
    const auto evaluation = ++evaluation_;
    auto descriptors = files.empty() ? rememberedDescriptors_ : describeAttachments(files);
    evaluating_ = true;
    progress_ = WorkingRow{};  // the last answer's tools and findings are not this step's
    publishPage();
    publishLive();
    GateTurn turn{.message = text,
                  .conversationId = keeper_.conversationId(),
                  .mode = mode_,
                  .attachments = descriptors,
                  .sources = sources_,
                  .state = keeper_.conversationState(),
                  .history = messages_};
    result = co_await evaluateTurn(context_.api(), std::move(turn));
    // Stop or New Chat ended the wait; the late answer is dropped.
    if (!ticket.current() || evaluation != evaluation_) co_return;
    evaluating_ = false;
    if (result) {
      keeper_.applyGateResult(result->state, result->decision);
      if (!files.empty()) remember(files, std::move(descriptors));
      if (result->decision.is_object()) {
        appendMessage(messageOf("user", options.userWords ? *options.userWords
                                        : !text.empty()   ? text
                                                          : "Attached: " + namesOf(files)));
        appendMessage(messageOf("assistant", stringField(result->decision, "question").value_or("")));
        lastSend_.files = std::move(files);
        staged_.clear();
        clearInput();
        lastQuestion_ = text;
        clearSendStart();
        publishAll();
        co_return;
      }
      if (const auto& execution = result->executionRequest) {
        if (execution->message) text = *execution->message;
        std::vector<StagedFile> required;
        for (const auto& name : execution->filesRequired) {
          const auto* file = findByName(rememberedFiles_, name);
          if (!file) file = findByName(files, name);
          if (file) required.push_back(*file);
        }
        if (!required.empty()) files = std::move(required);
      }
    }
  }

  if (plain && !result && !files.empty()) {
    // Without the decision service the user says what becomes of the files.
    lastSend_.files = files;
    staged_.clear();
    clearInput();
    clearSendStart();
    importCard_.open(std::move(files), text, ImportIntent::Data);
    publishAll();
    co_return;
  }

  auto attachments = buildAttachmentContext(files, uploadAllowed, context_.locale());
  auto context = regenerate ? lastSend_.context
                            : joinedContext(options.context ? *options.context : untoldImportedContext(),
                                            attachments.context);
  auto question = regenerate       ? lastQuestion_
                  : !text.empty()  ? text
                  : !files.empty() ? std::string(kInspectFiles)
                                   : std::string(kHelpQuestion);
  if (regenerate) {
    if (!messages_.empty() && messages_.back().role == "assistant") {
      messages_.pop_back();
      messageViews_.erase(messageViews_.size() - 1);
    }
  } else {
    lastSend_ = {files, uploadAllowed, context};
    appendMessage(messageOf("user", options.userWords ? *options.userWords
                                    : !words.empty()  ? words
                                                      : "Attached: " + namesOf(files)));
    lastQuestion_ = question;
    clearInput();
    staged_.clear();
  }
  startAgentCall(std::move(question), std::move(context), !files.empty() && !uploadAllowed,
                 attachments.uploads);
}

void ChatPage::startAgentCall(std::string question, std::string context, bool temporary,
                              const std::vector<StagedFile>& uploads) {
  thinking_ = true;
  progress_ = WorkingRow{};
  notice_.clear();
  setPendingInteraction(json());
  resetBubble();
  active_ = ActiveCall{.id = ++nextCallId_};
  const auto callId = active_->id;
  AgentRequest request{.message = std::move(question),
                       .context = std::move(context),
                       .temporary = temporary,
                       .conversationId = keeper_.conversationId(),
                       .files = agentFilesOf(uploads),
                       .source = "tavrel-agent",
                       .workspaceId = "all",
                       .mode = mode_};
  callTasks_.spawn(runAgentCall(callId, std::move(request)));
  publishAll();
}

Task<void> ChatPage::runAgentCall(std::uint64_t callId, AgentRequest request) {
  const std::weak_ptr<bool> alive = alive_;
  std::exception_ptr failure;
  try {
    co_await streamAgentMessage(context_.api(), context_.identity(), std::move(request),
                                callbacksFor(callId));
  } catch (...) {
    failure = std::current_exception();
  }
  if (living(alive)) onCallReturned(callId);
  if (failure) std::rethrow_exception(failure);
}

StreamCallbacks ChatPage::callbacksFor(std::uint64_t callId) {
  // Each report counts only while its call is the running one; a late one is dropped.
  auto current = [this, alive = std::weak_ptr<bool>(alive_), callId] {
    return living(alive) && active_ && active_->id == callId;
  };
  return {
      .onThinking =
          [this, current] {
            if (!current() || thinking_) return;
            thinking_ = true;
            publishPage();
            scheduleLive();
          },
      .onToolStart =
          [this, current](std::string_view tool) {
            if (!current()) return;
            auto& running = progress_.runningTools;
            if (std::find(running.begin(), running.end(), tool) == running.end()) running.emplace_back(tool);
            if (std::exchange(thinking_, false)) publishPage();
            scheduleLive();
          },
      .onToolComplete =
          [this, current](std::string_view tool, bool) {
            if (!current()) return;
            auto& running = progress_.runningTools;
            running.erase(std::remove(running.begin(), running.end(), tool), running.end());
            scheduleLive();
          },
      .onEvent =
          [this, current](std::string_view name, const json& payload) {
            if (!current()) return;
            if (name == "session.started") {
              // Kept for an answer that breaks off: the service holds the conversation already.
              const auto* id = firstPresent(payload, {"conversationId", "conversation_id"});
              if (id && id->is_string()) active_->startedId = id->get<std::string>();
            } else if (name == "interaction.required") {
              setPendingInteraction(interactionRequestOf(payload));
              publishPage();
            }
          },
      .onPlan =
          [this, current](const AgentPlan& plan) {
            if (!current()) return;
            progress_.plan = plan;
            scheduleLive();
          },
      .onProgress =
          [this, current](const ToolProgress& report) {
            if (!current()) return;
            auto& entries = progress_.progress;
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&](const ToolProgress& p) { return p.tool == report.tool; });
            if (entry == entries.end())
              entries.push_back(report);
            else
              *entry = report;
            scheduleLive();
          },
      .onFinding =
          [this, current](const AgentFinding& finding) {
            if (!current()) return;
            auto& findings = progress_.findings;
            const bool listed = std::any_of(findings.begin(), findings.end(),
                                            [&](const AgentFinding& f) { return f.title == finding.title; });
            if (listed || findings.size() >= kMaxFindings) return;
            findings.push_back(finding);
            scheduleLive();
          },
      .onToken =
          [this, current](std::string_view text) {
            if (current()) onToken(text);
          },
      .onComplete =
          [this, current](const AgentCompletion& completion) {
            if (current()) onComplete(completion);
          },
      .onError =
          [this, current](std::string_view message, std::string_view code) {
            if (current()) onError(message, code);
          },
  };
}

void ChatPage::onToken(std::string_view text) {
  const bool first = active_->answer.empty();
  active_->answer += text;
  thinking_ = false;
  // The first text replaces the empty page and hides the cards.
  if (first && !active_->answer.empty()) publishPage();
  scheduleLive();
}

void ChatPage::onComplete(const AgentCompletion& completion) {
  auto cleaned = cleanAnswerText(trimWhiteSpace(active_->answer));
  if (const auto tokens = totalTokensOf(completion.usage); tokens > 0) headerTokens_ += tokens;
  if (completion.interaction.is_object()) setPendingInteraction(interactionRequestOf(completion.interaction));
  auto answer = messageOf("assistant", cleaned.empty() ? std::string(kNoAnswer) : std::move(cleaned));
  answer.sources = completion.sources;
  answer.richResponse = completion.richResponse;
  answer.interaction = completion.interaction;
  answer.usage = completion.usage;
  answer.elapsedMs = completion.elapsedMs;
  const bool hadId = keeper_.conversationId().has_value();
  const auto conversationId = completion.conversationId;
  finish(std::move(answer));
  if (keeper_.applyCompletion(conversationId)) context_.navigate("/c/" + conversationId, !hadId);
  forgetRemembered();
  publishPage();
}

void ChatPage::onError(std::string_view message, std::string_view code) {
  const bool hadId = keeper_.conversationId().has_value();
  const auto startedId = active_->startedId;
  const bool moved = keeper_.applyAgentError(startedId);
  const bool cancelled = code == "ABORTED";
  // What arrived before Stop or the failure stays as the answer.
  auto partial = cleanAnswerText(trimWhiteSpace(active_->answer));
  if (cancelled) {
    finish(partial.empty() ? messageOf("assistant", std::string(kStopped), true)
                           : messageOf("assistant", std::move(partial)));
  } else {
    if (!partial.empty()) appendMessage(messageOf("assistant", std::move(partial)));
    finish(
        messageOf("assistant", agentErrorText(message, code, portalAccountUrl(context_.pageConfig())), true));
  }
  // The next question goes on in the conversation the service started, at its own address.
  if (moved && onScreen_) context_.navigate("/c/" + startedId, !hadId);
}

void ChatPage::onCallReturned(std::uint64_t callId) {
  if (!active_ || active_->id != callId) return;
  auto cleaned = cleanAnswerText(trimWhiteSpace(active_->answer));
  finish(messageOf("assistant", cleaned.empty() ? std::string(kNoAnswer) : std::move(cleaned)));
}

void ChatPage::finish(std::optional<ChatMessage> message) {
  liveScheduled_ = false;
  if (message) appendMessage(std::move(*message));
  active_.reset();
  thinking_ = false;
  progress_.runningTools.clear();
  resetBubble();
  clearSendStart();
  publishAll();
}

void ChatPage::stop() {
  if (active_) {
    callTasks_.cancel();
  } else if (evaluating_) {
    // The decision gate's answer is no longer awaited; the composer keeps the words.
    ++evaluation_;
    evaluating_ = false;
    clearSendStart();
    publishAll();
  }
}

void ChatPage::startNewChat() {
  ++chatGeneration_;
  ++evaluation_;
  evaluating_ = false;
  if (active_) {
    // The stopped call of the old chat reports nothing into the new one.
    callTasks_.cancel();
    active_.reset();
  }
  liveScheduled_ = false;
  resetBubble();
  clearMessages();
  staged_.clear();
  clearInput();
  notice_.clear();
  thinking_ = false;
  progress_.runningTools.clear();
  lastQuestion_.clear();
  lastSend_.files.clear();
  toldDatasets_.clear();
  // A running import goes on in the new chat and announces its end there.
  if (!importCard_.busy()) importCard_.close();
  importedDatasets_.clear();
  headerTokens_ = 0;
  setPendingInteraction(json());
  keeper_.startNewChat();
  forgetRemembered();
  clearSendStart();
  publishAll();
  context_.navigate("/");
}

Task<void> ChatPage::answerDecision(PageTasks::Ticket ticket, std::string option, std::string label) {
  if (evaluating_ || active_) co_return;
  const auto evaluation = ++evaluation_;
  evaluating_ = true;
  progress_ = WorkingRow{};
  setSendStart();
  publishPage();
  publishLive();
  GateTurn turn{.message = "",
                .option = std::move(option),
                .conversationId = keeper_.conversationId(),
                .mode = mode_,
                .attachments = rememberedDescriptors_,
                .sources = sources_,
                .state = keeper_.conversationState(),
                .history = messages_};
  auto result = co_await evaluateTurn(context_.api(), std::move(turn));
  if (!ticket.current() || evaluation != evaluation_) co_return;
  evaluating_ = false;
  if (!result) {
    clearSendStart();
    notice_ = kDecisionUnavailable;
    publishAll();
    co_return;
  }
  keeper_.applyGateResult(result->state, result->decision);
  if (result->decision.is_object()) {
    appendMessage(messageOf("user", label));
    appendMessage(messageOf("assistant", stringField(result->decision, "question").value_or("")));
    clearSendStart();
    publishAll();
    co_return;
  }
  const auto& state = result->state;
  const auto& execution = result->executionRequest;
  if (!execution || stringField(state, "approval_state") == "denied") {
    appendMessage(messageOf("user", label));
    appendMessage(messageOf("assistant", std::string(kCancelled)));
    forgetRemembered();
    staged_.clear();
    clearSendStart();
    publishAll();
    co_return;
  }
  std::vector<StagedFile> files;
  if (execution->filesRequired.empty()) files = rememberedFiles_;
  for (const auto& name : execution->filesRequired) {
    const auto* file = findByName(rememberedFiles_, name);
    if (!file) {
      clearSendStart();
      notice_ = "Please re-attach " + joinedNames(execution->filesRequired) + " to continue.";
      publishAll();
      co_return;
    }
    files.push_back(*file);
  }
  const auto* selected = firstPresent(state, {"selected_options"});
  const auto usage = selected ? stringField(*selected, "usage") : std::nullopt;
  const auto& contexts = execution->contexts;
  const bool uploadAllowed = (usage && *usage != "conversation") ||
                             std::any_of(contexts.begin(), contexts.end(), [](const std::string& context) {
                               return context == "organisational" || context == "knowledge";
                             });
  SendOptions send{.kind = SendKind::SkipGate,
                   .text = execution->message.value_or(input_),
                   .files = std::move(files),
                   .uploadAllowed = uploadAllowed,
                   .userWords = std::move(label)};
  co_await sendMessage(ticket, std::move(send));
}

Task<void> ChatPage::runImport(PageTasks::Ticket ticket) {
  const auto generation = chatGeneration_;
  auto result = co_await importCard_.runImport();
  if (!ticket.current()) co_return;
  if (!result) {
    publishPage();
    co_return;
  }
  importedDatasets_.insert(importedDatasets_.end(), result->records.begin(), result->records.end());
  lastSend_.files.clear();
  for (auto& message : result->messages) appendMessage(std::move(message));
  publishAll();
  // The question belonged to the chat that New Chat ended.
  if (result->question.empty() || generation != chatGeneration_) co_return;
  // The follow-up question carries these records; later sends need not describe them again.
  for (const auto& record : result->records) toldDatasets_.insert(record.profile.sourceName);
  SendOptions send{.kind = SendKind::SkipGate,
                   .text = result->question,
                   .files = std::vector<StagedFile>{},
                   .context = buildImportedContext(result->records, context_.locale())};
  co_await sendMessage(ticket, std::move(send));
}

void ChatPage::askWithoutSaving() {
  if (!importCard_.isOpen() || importCard_.busy()) return;
  auto files = importCard_.files();
  auto question = importCard_.question();
  if (isBlank(question)) question = kAnalyseOnly;
  importCard_.close();
  lastSend_.files = files;
  spawnSend({.kind = SendKind::AskOnly, .text = std::move(question), .files = std::move(files)});
  publishPage();
}

Task<void> ChatPage::saveIntegration(PageTasks::Ticket ticket, json values) {
  const auto interaction = pendingInteraction_;
  const auto generation = chatGeneration_;
  auto name = co_await secureForm_.save(std::move(values));
  if (!ticket.current()) co_return;
  publishPage();
  // The conversation moved on meanwhile: the saved setup is not announced into another one.
  if (!name || generation != chatGeneration_ || pendingInteraction_ != interaction) co_return;
  setPendingInteraction(json());
  SendOptions send{.kind = SendKind::SkipGate,
                   .text = "I saved the secure configuration for " + *name +
                           ". Do not repeat any credentials. Tell me the safest next step to verify the "
                           "connection and make its data available."};
  co_await sendMessage(ticket, std::move(send));
}

void ChatPage::setPendingInteraction(json interaction) {
  pendingInteraction_ = std::move(interaction);
  if (isSecureSetup(pendingInteraction_)) secureForm_.start(pendingInteraction_);
}

Task<void> ChatPage::attach(PageTasks::Ticket ticket) {
  std::vector<ViewFile> files;
  try {
    files = co_await context_.chooseFiles(true);
  } catch (const std::exception&) {
    co_return;  // nothing was picked
  }
  if (ticket.current()) stage(std::move(files));
}

Task<void> ChatPage::takeDrop(PageTasks::Ticket ticket, std::uint64_t dropId) {
  std::vector<ViewFile> files;
  try {
    files = co_await context_.takeDroppedFiles(dropId);
  } catch (const std::exception&) {
    co_return;  // the view no longer holds the drop
  }
  if (ticket.current()) stage(std::move(files));
}

void ChatPage::stage(std::vector<ViewFile> files) {
  if (auto refused = stageFiles(staged_, std::move(files))) notice_ = std::move(*refused);
  publishPage();
}

void ChatPage::chooseMode(const std::string& mode) {
  if (mode != "agent" && mode != "chat") return;
  modeChosen_ = true;
  mode_ = mode;
  publishAll();
  tasks_.spawn(writeMode(tasks_.ticket(), mode));
}

Task<void> ChatPage::writeMode(PageTasks::Ticket ticket, std::string mode) {
  try {
    // A lenient read may still answer after the page went: it then writes nothing.
    const auto userId = co_await context_.identity().currentUserId();
    if (!ticket.current() || userId.empty()) co_return;
    SettingScope readScope{.userId = userId};
    // Whatever else the stored preferences hold is written back as it was.
    auto preferences =
        co_await getSetting(context_.api(), "agent_preferences", std::move(readScope), json::object());
    if (!ticket.current()) co_return;
    if (!preferences.is_object()) preferences = json::object();
    preferences["defaultMode"] = std::move(mode);
    SettingScope writeScope{.userId = userId};
    co_await setSetting(context_.api(), "agent_preferences", std::move(preferences), std::move(writeScope));
  } catch (const std::exception&) {
    // The mode holds for this page all the same.
  }
}

void ChatPage::onHumanCheck(const json& args) {
  if (!humanCheck_.onWidgetCallback(args) || !humanCheck_.token() || verified()) return;
  humanVerified_ = true;
  tasks_.spawn(askViewQuietly("sessionStorageSet", json{{"key", kHumanVerifiedKey}, {"value", "1"}}));
  publishPage();
}

Task<void> ChatPage::askViewQuietly(std::string kind, json args) {
  try {
    co_await context_.askView(std::move(kind), std::move(args));
  } catch (const std::exception&) {
    // The view could not do it; the page goes on as before.
  }
}

std::string ChatPage::untoldImportedContext() {
  std::vector<ImportedDataset> untold;
  for (const auto& dataset : importedDatasets_)
    if (toldDatasets_.insert(dataset.profile.sourceName).second) untold.push_back(dataset);
  return untold.empty() ? std::string() : buildImportedContext(untold, context_.locale());
}

void ChatPage::remember(const std::vector<StagedFile>& files, std::vector<AttachmentDescriptor> descriptors) {
  for (const auto& file : files) {
    const auto known = std::find_if(rememberedFiles_.begin(), rememberedFiles_.end(),
                                    [&](const StagedFile& f) { return f.name == file.name; });
    if (known == rememberedFiles_.end())
      rememberedFiles_.push_back(file);
    else
      *known = file;
  }
  rememberedDescriptors_ = std::move(descriptors);
}

void ChatPage::forgetRemembered() {
  rememberedFiles_.clear();
  rememberedDescriptors_.clear();
}

bool ChatPage::verified() const {
  return !humanCheck_.required() || sessionVerified_ || humanVerified_;
}

void ChatPage::setSendStart() {
  sendStartMs_ = context_.clock().steadyMs();
  ticker_.start();
}

void ChatPage::clearSendStart() {
  sendStartMs_.reset();
  ticker_.stop();
}

void ChatPage::clearInput() {
  input_.clear();
  ++inputRevision_;
}

void ChatPage::appendMessage(ChatMessage message) {
  messageViews_.push_back(messageView(message, context_.locale()));
  messages_.push_back(std::move(message));
}

void ChatPage::clearMessages() {
  messages_.clear();
  messageViews_ = json::array();
}

json ChatPage::pageState() const {
  const bool partial = active_ && !active_->answer.empty();
  const bool underMessages = !busy() && !partial;
  const auto& decision = keeper_.pendingDecision();
  const bool decisionPending = decision.is_object();
  const bool interactionPending = pendingInteraction_.is_object();
  json interaction;
  if (underMessages && interactionPending)
    interaction = isSecureSetup(pendingInteraction_) ? secureForm_.viewState()
                                                     : interactionCardView(pendingInteraction_);
  json staged = json::array();
  for (const auto& file : staged_)
    staged.push_back({{"name", file.name}, {"sizeText", fileSizeText(file.size())}});
  const bool empty = messages_.empty() && !partial && !thinking_ && !evaluating_ && !importCard_.isOpen();
  return {
      {"header",
       {{"mode", mode_},
        {"tokensText",
         headerTokens_ > 0 ? localeNumberText(headerTokens_, context_.locale()) + " tokens" : ""}}},
      {"notice", notice_},
      {"empty",
       empty ? json{{"heading", greetingHeading(companyName_)}, {"line", kEmptyLine}, {"prompts", prompts_}}
             : json()},
      {"composer",
       {{"inputRevision", inputRevision_},
        {"input", input_},
        {"staged", std::move(staged)},
        {"busy", busy() || evaluating_},
        {"sending", active_.has_value()},
        {"canSend", verified() && (!isBlank(input_) || !staged_.empty())},
        {"humanCheck", verified() ? json() : humanCheck_.viewState()}}},
      {"cards",
       {{"decision", underMessages && decisionPending ? decisionCardView(decision, evaluating_) : json()},
        {"importChoice", underMessages && importCard_.isOpen() && !interactionPending && !decisionPending
                             ? importCard_.viewState()
                             : json()},
        {"interaction", std::move(interaction)},
        {"regenerate", underMessages && !lastQuestion_.empty()}}},
  };
}

void ChatPage::publishPage() {
  context_.publish("page.chat", pageState());
  // The frame shows it while other pages are on screen.
  const auto importing = importCard_.progressText();
  context_.publish("chat.import", importing.empty() ? json() : json{{"text", importing}});
}

void ChatPage::publishMessages() {
  context_.publish("chat.messages", json{{"messages", messageViews_}});
}

void ChatPage::publishLive() {
  json bubble = json::array();
  const bool partial = active_ && !active_->answer.empty();
  std::string settledSlices;
  if (partial) {
    auto frame = bubble_.update(active_->answer);
    for (auto& [slice, value] : frame.newSlices) context_.publish(slice, std::move(value));
    bubble = std::move(frame.bubble);
    settledSlices = std::move(frame.settledSlices);
  }
  const bool working =
      thinking_ || evaluating_ || !progress_.runningTools.empty() || (active_.has_value() && !partial);
  json row;
  if (working) {
    auto shown = progress_;
    shown.thinking = thinking_;
    shown.evaluating = evaluating_;
    shown.sending = active_.has_value();
    shown.agentMode = mode_ == "agent";
    if (sendStartMs_) shown.elapsed = std::chrono::milliseconds(context_.clock().steadyMs() - *sendStartMs_);
    row = workingRowView(shown);
  }
  context_.publish("chat.live", json{{"bubble", std::move(bubble)},
                                     {"settledSlices", std::move(settledSlices)},
                                     {"working", std::move(row)}});
}

void ChatPage::resetBubble() {
  for (const auto& slice : bubble_.reset()) context_.retire(slice);
}

void ChatPage::scheduleLive() {
  if (std::exchange(liveScheduled_, true)) return;
  asio::post(context_.executor(), [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!living(alive) || !std::exchange(liveScheduled_, false)) return;
    publishLive();
  });
}

void ChatPage::publishAll() {
  publishPage();
  publishMessages();
  publishLive();
}

}  // namespace tavrel
